import type { ReactNode } from "react";

/** The frame of the destination and path-mapping cards. */
export function StorageCard({ icon, title, children }: { icon: string; title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="mb-4 overflow-hidden rounded-xl border border-divider bg-panel">
      <div className="flex gap-2 border-b border-divider px-4 py-3 text-sm font-semibold">
        <span>{icon}</span>
        <span>{title}</span>
      </div>
      <div className="flex flex-col gap-3 p-4">{children}</div>
    </section>
  );
}
