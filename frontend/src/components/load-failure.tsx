import { missingSetup } from "../lib/settings";
import { loadFailureWords, type Service } from "../lib/server-failure";
import { useSettings } from "../stores/settings-store";

type LoadFailureProps = { service: Service; failure: unknown; onRetry: () => void };

/**
 * Takes a library screen's place when its list could not be loaded: which
 * server failed and what to check, the backend's text beneath. A server not
 * set up yet is no failure: the setup banner says what to do, and this says
 * it quietly.
 */
export function LoadFailure({ service, failure, onRetry }: LoadFailureProps) {
  const config = useSettings((s) => s.config);
  const loaded = useSettings((s) => s.loaded);
  if (loaded && missingSetup(config).includes(`${service} host / API key`))
    return <div className="p-8 text-ink-4">{service} is not set up yet: enter its address and API key in Settings.</div>;

  const { words, detail } = loadFailureWords(service, failure);
  return (
    <div role="alert" className="flex flex-col items-start gap-2 p-8">
      <div className="text-red-light">{words}</div>
      {detail && <div className="font-mono text-[11px] break-all text-ink-5">{detail}</div>}
      <button
        type="button"
        onClick={onRetry}
        className="rounded-lg border border-field px-3 py-1.5 text-xs text-ink-3 transition-colors hover:border-accent hover:text-accent-text"
      >
        ↺ Try again
      </button>
    </div>
  );
}
