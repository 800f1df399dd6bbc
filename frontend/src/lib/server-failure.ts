import { ApiError } from "./api";
import { errorText } from "./errors";
import { wordsOf, type FailureWords } from "./failure-words";

// What went wrong with Radarr, Sonarr or Plex, in words that say what to
// check. The backend's texts stay beneath them: a connection test's error
// ("HTTP {status}: {body}", "No answer from {host}:{port}: {reason}"), and a
// list route's 502 detail ("Radarr unavailable: {the HTTP client's text}").

export type Service = "Radarr" | "Sonarr" | "Plex";

const REFUSED = /^HTTP (401|403)\b/;
const OTHER_STATUS = /^HTTP (\d+)\b/;

const refusal = (service: Service, status: string) =>
  service === "Plex" ? `Plex refused the token (HTTP ${status})` : `Wrong API key (HTTP ${status})`;

/** A connection test's error text (or a watched state's), in words. */
export function connectionFailureWords(service: Service, error: string): FailureWords {
  const refused = REFUSED.exec(error);
  if (refused) return wordsOf(refusal(service, refused[1]), error.replace(/^HTTP \d+:\s*$/, ""));
  const status = OTHER_STATUS.exec(error);
  if (status) return wordsOf(`${service} answered HTTP ${status[1]}`, error);
  return { words: error };
}

// The HTTP client's texts inside "{service} unavailable: ...".
const ANSWERED = /^[A-Za-z ]+ '(\d{3}) /;
const NO_CONNECTION = /^(Cannot connect to|Timed out connecting to) http:\/\/([^/:\s]+(?::\d+)?)/;
const SILENT = /^(Timed out reading|Server disconnected without)/;

function listFailureWords(service: Service, status: number, detail: string): string {
  if (status !== 502) return `${service}: its settings or its answer could not be used (HTTP ${status}) — check Settings`;
  const cause = detail.replace(/^\w+ unavailable: /, "");
  const answered = ANSWERED.exec(cause)?.[1];
  if (answered === "401" || answered === "403") return `${service}: wrong API key — check Settings`;
  if (answered === "404") return `${service}: nothing found at that address — check its base URL in Settings`;
  if (answered) return `${service} answered with an error (HTTP ${answered}) — see its own log`;
  const unreachable = NO_CONNECTION.exec(cause);
  if (unreachable) return `${service}: no answer from ${unreachable[2]} — check that it runs, and its host and port in Settings`;
  if (SILENT.test(cause)) return `${service}: no answer in time — check that it runs`;
  return `${service} could not be read — check Settings`;
}

/** A library's list that could not be loaded from `service`, in words. */
export function loadFailureWords(service: Service, failure: unknown): FailureWords {
  if (!(failure instanceof ApiError)) return { words: "The backend does not answer", detail: errorText(failure) };
  const detail = failure.detail ? `${failure.message}: ${failure.detail}` : failure.message;
  return { words: listFailureWords(service, failure.status, failure.detail), detail };
}
