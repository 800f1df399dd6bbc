import { Spinner } from "./spinner";

/** Takes a screen's place while its list loads. */
export function LoadingScreen({ text }: { text: string }) {
  return (
    <div role="status" className="flex items-center gap-3 p-8 text-ink-4">
      <Spinner />
      {text}
    </div>
  );
}
