import { useAppStore } from "../../stores/app-store";

/** What the queue has to say once: a saved queue that could not be used, items the libraries no longer have. */
export function QueueNotices() {
  const notices = useAppStore((s) => s.queueNotices);
  const dismiss = useAppStore((s) => s.queueNoticesDismissed);
  if (notices.length === 0) return null;
  return (
    <div role="status" aria-label="Queue notices" className="flex shrink-0 gap-2 border-b border-amber-border bg-banner px-3 py-2 text-[10px] text-amber-light">
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        {notices.map((notice, index) => (
          <p key={index}>{notice}</p>
        ))}
      </div>
      <button type="button" aria-label="Dismiss" onClick={dismiss} className="shrink-0 self-start text-amber hover:text-amber-hover">
        ✕
      </button>
    </div>
  );
}
