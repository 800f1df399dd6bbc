import { useState } from "react";
import { chooseFolder, hasBridge } from "../../lib/bridge";

/**
 * "Choose…": the system's folder chooser, opened at the field's folder. The
 * folder chosen goes into the field, unsaved, as typing does. Only in
 * Trovella's window: a browser has no chooser that names a folder.
 */
export function ChooseFolderButton({ folder, onChosen }: { folder: string; onChosen: (folder: string) => void }) {
  const [open, setOpen] = useState(false);
  if (!hasBridge()) return null;
  const choose = async () => {
    setOpen(true);
    const chosen = await chooseFolder(folder);
    setOpen(false);
    if (chosen) onChosen(chosen);
  };
  return (
    <button
      type="button"
      disabled={open}
      onClick={() => void choose()}
      className="shrink-0 rounded-lg border border-field px-3 text-xs text-ink-3 transition-colors hover:border-accent hover:text-accent-text"
    >
      Choose…
    </button>
  );
}
