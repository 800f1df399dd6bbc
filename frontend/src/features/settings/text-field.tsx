import { type ReactNode, useId } from "react";
import { cn } from "../../lib/cn";

type TextFieldProps = {
  label: string;
  value: string | number | undefined;
  placeholder: string;
  secret?: boolean;
  hint?: string;
  /** Inputs sit on wells on connection cards and on card colour on storage cards. */
  tone: "well" | "card";
  onChange: (text: string) => void;
  /** Beside the input, such as a button that fills it in. */
  after?: ReactNode;
};

export const fieldLabelClass = "text-[11px] font-semibold tracking-wider text-ink-4 uppercase";

/** A labelled settings input; a number shows in decimal and every keystroke stores the text. */
export function TextField({ label, value, placeholder, secret, hint, tone, onChange, after }: TextFieldProps) {
  const id = useId();
  return (
    <div className={cn(tone === "well" && "flex flex-col gap-1")}>
      <label htmlFor={id} className={cn(fieldLabelClass, tone === "card" && "mb-1 block")}>
        {label}
      </label>
      <div className="flex gap-2">
        <input
          id={id}
          type={secret ? "password" : "text"}
          value={value ?? ""}
          placeholder={placeholder}
          onChange={(event) => onChange(event.target.value)}
          className={cn(
            "w-full min-w-0 rounded-lg border border-field px-3 py-2 font-mono text-sm text-ink-1 outline-none transition-colors focus:border-accent",
            tone === "well" ? "bg-well" : "bg-card",
          )}
        />
        {after}
      </div>
      {hint && <div className="text-[11px] text-ink-6">{hint}</div>}
    </div>
  );
}
