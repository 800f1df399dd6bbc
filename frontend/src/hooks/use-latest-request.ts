import { useCallback, useRef } from "react";

const never = new Promise<never>(() => {});

/**
 * Passes on the answer (or the failure) of the latest request only: what a
 * request that a newer one replaced answers, arriving later, never settles,
 * so it cannot overwrite the newer answer.
 */
export function useLatestRequest() {
  const latest = useRef(0);
  return useCallback(<T,>(request: Promise<T>): Promise<T> => {
    const mine = ++latest.current;
    return request.then(
      (value) => (mine === latest.current ? value : never),
      (error: unknown) => (mine === latest.current ? Promise.reject(error) : never),
    );
  }, []);
}
