import type { PageToWindow, WindowToPage } from "../lib/bridge";

/**
 * Trovella's window as the page sees it in WebKitGTK: a script message
 * handler that keeps what the page posts, and the window's messages
 * dispatched on the page. Until `remove()`.
 */
export function installWindowBridge() {
  const posted: PageToWindow[] = [];
  const globals = window as unknown as { webkit?: unknown };
  globals.webkit = { messageHandlers: { trovella: { postMessage: (text: string) => posted.push(JSON.parse(text)) } } };
  return {
    posted,
    send: (message: WindowToPage) => window.dispatchEvent(new MessageEvent("trovella-shell", { data: message })),
    remove: () => delete globals.webkit,
  };
}
