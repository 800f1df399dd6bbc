export function Spinner() {
  return (
    <span className="inline-block animate-spin" aria-hidden="true">
      ⟳
    </span>
  );
}
