import { useMemo, type ReactNode } from "react";
import type { Tag } from "../../lib/types";

// The strip above a library screen and its controls.

/**
 * One row. Where the window is too narrow for it, the search box gives up some
 * of its width first and then the controls wrap, rather than slide under the
 * panels.
 */
export function Toolbar({ children }: { children: ReactNode }) {
  return (
    <div
      role="toolbar"
      className="flex shrink-0 flex-wrap items-center gap-3 border-b border-divider bg-toolbar px-4 py-2.5"
    >
      {children}
    </div>
  );
}

type SearchBoxProps = { placeholder: string; value: string; onChange: (value: string) => void };

/** 208px wide where there is room; it takes what the row leaves, down to 128px, before the row wraps. */
export function SearchBox({ placeholder, value, onChange }: SearchBoxProps) {
  return (
    <input
      type="text"
      placeholder={placeholder}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className="max-w-52 min-w-32 grow-100 basis-32 rounded-lg border border-field bg-card px-3 py-1.5 text-sm text-ink-1 outline-none transition-colors focus:border-accent"
    />
  );
}

export type SelectOption = { value: string; label: string };

type SelectBoxProps = {
  label: string;
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
};

export function SelectBox({ label, value, options, onChange }: SelectBoxProps) {
  return (
    <select
      aria-label={label}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className="rounded-lg border border-field bg-card px-2 py-1.5 text-xs text-ink-2 outline-none transition-colors focus:border-accent"
    >
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

export function ToolbarCounter({ children }: { children: ReactNode }) {
  return <span className="whitespace-nowrap text-[11px] text-ink-5">{children}</span>;
}

export function RefreshButton({ title, onClick }: { title: string; onClick: () => void }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={onClick}
      className="px-2 py-1 text-xs text-ink-5 transition-colors hover:text-accent-text"
    >
      ↺
    </button>
  );
}

type TagSelectProps = { tags: readonly Tag[]; value: string; onChange: (value: string) => void };

/** The tag filter, present only when the server has tags; an option's value is the tag id. */
export function TagSelect({ tags, value, onChange }: TagSelectProps) {
  const options = useMemo<SelectOption[]>(
    () => [{ value: "", label: "All tags" }, ...tags.map((tag) => ({ value: String(tag.id), label: tag.label }))],
    [tags],
  );
  if (tags.length === 0) return null;
  return <SelectBox label="Tag" value={value} options={options} onChange={onChange} />;
}
