// The page's side of the bridge to the desktop window. The messages and what
// each does are listed once, in shell/src/lib/bridge_messages.hpp; the
// window drops anything else. In a plain browser there is no bridge: what
// needs it is not offered.

export type PageToWindow =
  | { kind: "choose-folder"; request: number; start: string }
  | { kind: "title"; text: string }
  | { kind: "run-progress"; percent: number }
  | { kind: "run-ended"; outcome: "done" | "failed" | "stopped"; summary: string }
  | { kind: "quit" };

export type WindowToPage =
  | { kind: "folder-chosen"; request: number; path: string | null }
  | { kind: "close-requested" };

type Poster = { postMessage: (text: string) => void };

type BridgeGlobals = {
  // WebKitGTK's script message handler.
  webkit?: { messageHandlers?: { trovella?: Poster } };
  // WebView2.
  chrome?: { webview?: Poster & { addEventListener: (type: "message", listener: (event: MessageEvent) => void) => void } };
};

const globals = () => window as unknown as BridgeGlobals;

function poster(): Poster | undefined {
  const { webkit, chrome } = globals();
  return webkit?.messageHandlers?.trovella ?? chrome?.webview;
}

/** Whether the page runs in Trovella's window. */
export const hasBridge = (): boolean => poster() !== undefined;

/** Sends a message to the window; nothing in a plain browser. */
export function postToWindow(message: PageToWindow): void {
  poster()?.postMessage(JSON.stringify(message));
}

type Listener = (message: WindowToPage) => void;
const listeners = new Set<Listener>();
let listening = false;

function deliver(data: unknown) {
  if (typeof data !== "object" || data === null || !("kind" in data)) return;
  for (const listener of listeners) listener(data as WindowToPage);
}

/** Hears the window's messages until the returned function is called. */
export function onWindowMessage(listener: Listener): () => void {
  if (!listening) {
    listening = true;
    // WebKitGTK's window dispatches them on the page; WebView2 on its own object.
    window.addEventListener("trovella-shell", (event) => deliver((event as MessageEvent).data));
    globals().chrome?.webview?.addEventListener("message", (event) => deliver(event.data));
  }
  listeners.add(listener);
  return () => listeners.delete(listener);
}

let nextRequest = 1;

/** Opens the system's folder chooser at `start`: the folder chosen, or null when the user cancelled. */
export function chooseFolder(start: string): Promise<string | null> {
  const request = nextRequest++;
  return new Promise((resolve) => {
    const stop = onWindowMessage((message) => {
      if (message.kind !== "folder-chosen" || message.request !== request) return;
      stop();
      resolve(message.path);
    });
    postToWindow({ kind: "choose-folder", request, start });
  });
}
