import { useState } from "react";
import { errorText } from "../../lib/errors";
import type { FailureWords } from "../../lib/failure-words";
import { connectionFailureWords } from "../../lib/server-failure";
import { settingsStore, useSettings } from "../../stores/settings-store";
import type { ConnectionCardFields } from "./connection-fields";
import { ConnectionStatus, type TestStatus } from "./connection-status";
import { TextField } from "./text-field";

/** The fields of one media server and a test of them as typed, saved or not. */
export function ConnectionCard({ card }: { card: ConnectionCardFields }) {
  const values = useSettings((s) => s.config[card.section]) as Record<string, string | number | undefined>;
  const editSetting = useSettings((s) => s.editSetting);
  const [status, setStatus] = useState<TestStatus>("untested");
  const [error, setError] = useState<FailureWords | null>(null);

  const test = async () => {
    setStatus("testing");
    setError(null);
    try {
      const result = await card.test(settingsStore.getState().config);
      setStatus(result.connected ? "connected" : "failed");
      if (!result.connected && result.error) setError(connectionFailureWords(card.service, result.error));
    } catch (failure) {
      setStatus("failed");
      setError({ words: errorText(failure) });
    }
  };

  return (
    <section
      aria-label={card.title}
      className="mb-5 overflow-hidden rounded-xl border border-divider bg-card"
    >
      <div className="flex items-center gap-3 border-b border-divider px-5 py-4">
        <span className="text-xl">{card.icon}</span>
        <div className="min-w-0 flex-1">
          <div className="text-sm font-semibold">{card.title}</div>
          <div className="text-xs text-ink-5">{card.subtitle}</div>
        </div>
        <ConnectionStatus status={status} />
      </div>
      <div className="flex flex-col gap-3 px-5 py-4">
        {card.fields.map((field) => (
          <TextField
            key={field.key}
            tone="well"
            label={field.label}
            value={values[field.key]}
            placeholder={field.placeholder}
            secret={field.secret}
            hint={field.hint}
            onChange={(text) => editSetting(card.section, field.key as never, text as never)}
          />
        ))}
      </div>
      <div className="flex flex-col gap-2 border-t border-divider px-5 py-3">
        <button
          type="button"
          onClick={() => void test()}
          className="self-start rounded-lg border border-field px-3 py-1.5 text-xs text-ink-3 transition-colors hover:border-accent hover:text-accent-text"
        >
          ⚡ Test Connection
        </button>
        {error && (
          <div className="text-[11px] text-red-light">
            <div>{error.words}</div>
            {error.detail && <div className="font-mono break-all text-red-light/70">{error.detail}</div>}
          </div>
        )}
      </div>
    </section>
  );
}
