import type { HTMLAttributes, KeyboardEvent } from "react";

type PressAreaProps = Omit<HTMLAttributes<HTMLDivElement>, "onClick"> & { onPress: () => void };

/**
 * A block-level click target that may hold other controls (which a button may
 * not): a button role, focusable, pressed with Enter or Space on itself.
 */
export function PressArea({ onPress, ...rest }: PressAreaProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    onPress();
  };
  return <div role="button" tabIndex={0} onClick={onPress} onKeyDown={onKeyDown} {...rest} />;
}
