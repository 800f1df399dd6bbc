// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installWindowBridge } from "../../testing/window-bridge";
import { chooseFolder, hasBridge, postToWindow } from "../bridge";

let remove = () => {};
afterEach(() => remove());

describe("bridge to the window", () => {
  it("is absent in a plain browser, where nothing is posted", () => {
    expect(hasBridge()).toBe(false);
    expect(() => postToWindow({ kind: "quit" })).not.toThrow();
  });

  it("posts each message as JSON text and answers a folder choice by its request", async () => {
    const bridge = installWindowBridge();
    remove = bridge.remove;
    expect(hasBridge()).toBe(true);
    const first = chooseFolder("/media/anna");
    const second = chooseFolder("");
    expect(bridge.posted).toEqual([
      { kind: "choose-folder", request: expect.any(Number), start: "/media/anna" },
      { kind: "choose-folder", request: expect.any(Number), start: "" },
    ]);
    const [a, b] = bridge.posted.map((message) => (message.kind === "choose-folder" ? message.request : -1));
    expect(a).not.toBe(b);
    bridge.send({ kind: "folder-chosen", request: b, path: null });
    bridge.send({ kind: "folder-chosen", request: a, path: "/media/anna/USB" });
    expect(await first).toBe("/media/anna/USB");
    expect(await second).toBeNull();
  });

  it("hears the messages of WebView2's object too, and nothing that is not a message", async () => {
    let deliver: (event: MessageEvent) => void = () => {};
    const globals = window as unknown as { chrome?: unknown };
    globals.chrome = {
      webview: { postMessage: () => {}, addEventListener: (_: string, listener: typeof deliver) => (deliver = listener) },
    };
    remove = () => delete globals.chrome;
    // As the page starts in WebView2: the object is there before the module looks.
    vi.resetModules();
    const { onWindowMessage } = await import("../bridge");
    const heard: unknown[] = [];
    const stop = onWindowMessage((message) => heard.push(message));
    deliver(new MessageEvent("message", { data: { kind: "close-requested" } }));
    deliver(new MessageEvent("message", { data: "close-requested" }));
    stop();
    deliver(new MessageEvent("message", { data: { kind: "close-requested" } }));
    expect(heard).toEqual([{ kind: "close-requested" }]);
  });
});
