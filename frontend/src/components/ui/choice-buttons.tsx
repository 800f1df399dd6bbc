import { cn } from "../../lib/cn";

/** The shape of every button of a question dialog; callers add its tone. */
export const dialogButtonClass = "flex-1 rounded-lg py-1.5 text-xs font-semibold transition-colors";

type Choice = { label: string; onPress: () => void; disabled?: boolean; autoFocus?: boolean };

const TONES = {
  safe: "bg-well text-ink-3 hover:text-ink-1",
  ahead: "bg-red-dark text-ink-0 hover:bg-red-hover",
} as const;

function ChoiceButton({ choice, tone }: { choice: Choice; tone: keyof typeof TONES }) {
  return (
    <button
      type="button"
      autoFocus={choice.autoFocus}
      disabled={choice.disabled}
      onClick={choice.onPress}
      className={cn(dialogButtonClass, TONES[tone])}
    >
      {choice.label}
    </button>
  );
}

/** The two answers of a question dialog side by side: the safe one, then the one that goes ahead. */
export function ChoiceButtons({ safe, ahead }: { safe: Choice; ahead: Choice }) {
  return (
    <div className="flex gap-2">
      <ChoiceButton choice={safe} tone="safe" />
      <ChoiceButton choice={ahead} tone="ahead" />
    </div>
  );
}
