import { cva } from "class-variance-authority";

// The drawn switch: a round track with a white knob that slides right when on.
// The clickable element around it carries the switch role.

const track = cva("relative block shrink-0 rounded-full transition-all", {
  variants: {
    size: { small: "h-4 w-7", large: "h-5 w-9" },
    on: { true: "bg-accent", false: "bg-ink-6" },
  },
});

const knob = cva("absolute top-0.5 rounded-full bg-ink-0 transition-all", {
  variants: {
    size: { small: "h-3 w-3", large: "h-4 w-4" },
    on: { true: "", false: "left-0.5" },
  },
  compoundVariants: [
    { size: "small", on: true, className: "left-3.5" },
    { size: "large", on: true, className: "left-4" },
  ],
});

export function SwitchTrack({ on, size }: { on: boolean; size: "small" | "large" }) {
  return (
    <span className={track({ size, on })}>
      <span className={knob({ size, on })} />
    </span>
  );
}
