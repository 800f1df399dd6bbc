import { cn } from "../../lib/cn";

type PosterProps = { url: string | null | undefined; alt: string; fallback: string; className?: string };

/**
 * A poster from the media server, cropped to its box. Loaded lazily so that a
 * large library only fetches the images near the viewport.
 */
export function Poster({ url, alt, fallback, className }: PosterProps) {
  return (
    <div className={cn("flex shrink-0 items-center justify-center overflow-hidden bg-well", className)}>
      {url ? (
        <img src={url} alt={alt} loading="lazy" decoding="async" className="h-full w-full object-cover" />
      ) : (
        <span aria-hidden="true">{fallback}</span>
      )}
    </div>
  );
}
