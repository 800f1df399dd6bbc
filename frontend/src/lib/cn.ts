import { clsx, type ClassValue } from "clsx";
import { extendTailwindMerge } from "tailwind-merge";

// The theme replaces Tailwind's palette, so tailwind-merge must know that
// text-[10px] (a size) and text-ink-4 (a colour) do not override each other.
const twMerge = extendTailwindMerge({
  extend: { classGroups: { "font-size": [{ text: [(v: string) => /^\[\d+px\]$/.test(v)] }] } },
});

export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
