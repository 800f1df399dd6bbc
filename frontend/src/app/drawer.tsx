import { useEffect, useRef, type ReactNode } from "react";

type DrawerProps = { label: string; onClose: () => void; children: ReactNode };

/**
 * A panel over the right of the main area, for a window too narrow to show
 * it beside the screen. Escape or a click beside it closes it; focus moves
 * into it when it opens.
 */
export function Drawer({ label, onClose, children }: DrawerProps) {
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    panel.current?.focus();
    const close = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("keydown", close);
    return () => document.removeEventListener("keydown", close);
  }, [onClose]);
  return (
    <div className="absolute inset-0 z-30 flex justify-end">
      <div aria-hidden="true" className="flex-1 bg-backdrop" onClick={onClose} />
      <div ref={panel} role="dialog" aria-label={label} tabIndex={-1} className="flex max-w-[calc(100%-2rem)] outline-none">
        {children}
      </div>
    </div>
  );
}
