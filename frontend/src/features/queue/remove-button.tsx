export function RemoveButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-label={label}
      onClick={onClick}
      className="shrink-0 text-xs text-ink-6 transition-colors hover:text-red-light"
    >
      ✕
    </button>
  );
}
