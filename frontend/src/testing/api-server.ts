import http, { type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { vi } from "vitest";

export type RecordedRequest = { method: string; url: string; body: string; contentType?: string };
export type Route = (response: ServerResponse, request: RecordedRequest, raw: IncomingMessage) => void | Promise<void>;

export function sendJson(response: ServerResponse, body: unknown, status = 200) {
  response.writeHead(status, { "Content-Type": "application/json" });
  response.end(JSON.stringify(body));
}

/**
 * A real HTTP server on 127.0.0.1 standing in for the backend. The page's
 * relative "/api/..." requests are sent to it by a fetch that only resolves
 * them against its origin. Routes are keyed "METHOD /path" (query excluded).
 */
export async function startApiServer(routes: Record<string, Route>) {
  const requests: RecordedRequest[] = [];
  const server = http.createServer(async (raw, response) => {
    let body = "";
    for await (const chunk of raw) body += chunk;
    const request = { method: raw.method!, url: raw.url!, body, contentType: raw.headers["content-type"] };
    requests.push(request);
    const route = routes[`${request.method} ${request.url.split("?")[0]}`];
    if (route) await route(response, request, raw);
    else sendJson(response, { detail: "Not Found" }, 404);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  const realFetch = globalThis.fetch;
  vi.stubGlobal("fetch", (input: string, init?: RequestInit) => realFetch(new URL(input, origin), init));

  return {
    requests,
    close: async () => {
      vi.unstubAllGlobals();
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

export type ApiServer = Awaited<ReturnType<typeof startApiServer>>;
