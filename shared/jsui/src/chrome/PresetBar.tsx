/** The preset bar: previous, the list, next, save, delete and dice. */
import { useSignal } from "@preact/signals";
import { presets, presetStatus, type PresetKind } from "../bridge/presets";
import { CaretIcon, DiceIcon, NextIcon, PreviousIcon, SaveIcon, TrashIcon } from "../icons/icons";
import { showError } from "./errors";
import { Popup } from "./Popup";

export interface PresetBarProps {
  /** Factory preset name to its group; names without one go under "Factory". */
  categories: Record<string, string>;
  /** The order of the groups. */
  groupOrder: string[];
}

function groupFactory(names: string[], categories: Record<string, string>, order: string[]) {
  const groups = new Map<string, string[]>();
  for (const name of names) {
    const group = name === "Init" ? "" : (categories[name] ?? "Factory");
    groups.set(group, [...(groups.get(group) ?? []), name]);
  }
  const rank = (g: string) => (g === "" ? -1 : order.indexOf(g) < 0 ? order.length : order.indexOf(g));
  return [...groups.entries()].sort((a, b) => rank(a[0]) - rank(b[0]));
}

export function PresetBar({ categories, groupOrder }: PresetBarProps) {
  const list = useSignal(false);
  const saving = useSignal(false);
  const deleting = useSignal("");
  const status = presetStatus.value;
  const enabled = presets.available();
  const attempt = (action: () => Promise<void>) => action().catch(showError);
  const pick = (kind: PresetKind, name: string) => {
    list.value = false;
    attempt(() => presets.load(kind, name));
  };
  const name = status.currentName || "No preset";

  return (
    <div class="presetbar">
      <button
        type="button"
        class="icon-button"
        aria-label="Previous preset"
        title="Previous preset"
        disabled={!enabled}
        onClick={() => attempt(() => presets.step(-1))}
      >
        <PreviousIcon />
      </button>
      <button
        type="button"
        class="preset-name"
        aria-haspopup="dialog"
        title={status.modified ? `${name} (modified)` : name}
        disabled={!enabled}
        onClick={() => {
          list.value = true;
          attempt(presets.list);
        }}
      >
        <span class="preset-text">{name}</span>
        {status.modified && <span class="modified-mark" aria-label="modified" />}
        <CaretIcon size={11} />
      </button>
      <button
        type="button"
        class="icon-button"
        aria-label="Next preset"
        title="Next preset"
        disabled={!enabled}
        onClick={() => attempt(() => presets.step(1))}
      >
        <NextIcon />
      </button>
      <button
        type="button"
        class="icon-button"
        aria-label="Save preset"
        title="Save as a preset of your own"
        disabled={!enabled}
        onClick={() => (saving.value = true)}
      >
        <SaveIcon />
      </button>
      <button
        type="button"
        class="icon-button"
        aria-label="Random preset"
        title="Roll a random sound"
        disabled={!enabled}
        onClick={() => attempt(presets.randomize)}
      >
        <DiceIcon />
      </button>

      {list.value && (
        <Popup title="Presets" onClose={() => (list.value = false)}>
          <div class="preset-list" role="listbox" aria-label="Presets">
            {groupFactory(status.factory, categories, groupOrder).map(([group, names]) => (
              <div class="preset-group" role="group" aria-label={group || "Init"}>
                {group && <div class="preset-group-title">{group}</div>}
                {names.map((n) => (
                  <PresetRow
                    name={n}
                    label={shortName(n, group)}
                    current={status.currentKind === "factory" && status.currentName === n}
                    onPick={() => pick("factory", n)}
                  />
                ))}
              </div>
            ))}
            <div class="preset-group" role="group" aria-label="Your presets">
              <div class="preset-group-title">Your presets</div>
              {status.user.length === 0 && <div class="preset-empty">Save a sound to find it here.</div>}
              {status.user.map((n) => (
                <PresetRow
                  name={n}
                  current={status.currentKind === "user" && status.currentName === n}
                  onPick={() => pick("user", n)}
                  onDelete={() => (deleting.value = n)}
                />
              ))}
            </div>
          </div>
        </Popup>
      )}
      {saving.value && (
        <SaveDialog
          initial={status.currentKind === "user" ? status.currentName : ""}
          onClose={() => (saving.value = false)}
        />
      )}
      {deleting.value && (
        <Popup title="Delete preset" place="centre" onClose={() => (deleting.value = "")}>
          <p class="dialog-text">Delete “{deleting.value}”? This cannot be undone.</p>
          <div class="dialog-buttons">
            <button type="button" class="button" onClick={() => (deleting.value = "")}>
              Keep
            </button>
            <button
              type="button"
              class="button button--danger"
              onClick={() => {
                const n = deleting.value;
                deleting.value = "";
                attempt(() => presets.remove(n));
              }}
            >
              Delete
            </button>
          </div>
        </Popup>
      )}
    </div>
  );
}

/** A name that begins with its group ("Ambient - Halo") lists without it under the group's title. */
function shortName(name: string, group: string): string {
  const lead = `${group} - `;
  return group && name.startsWith(lead) && name.length > lead.length ? name.slice(lead.length) : name;
}

function PresetRow(props: {
  name: string;
  label?: string;
  current: boolean;
  onPick: () => void;
  onDelete?: () => void;
}) {
  return (
    <div class={`preset-row${props.current ? " is-on" : ""}`}>
      <button
        type="button"
        role="option"
        aria-selected={props.current}
        title={props.name}
        onClick={props.onPick}
      >
        {props.label ?? props.name}
      </button>
      {props.onDelete && (
        <button
          type="button"
          class="icon-button"
          aria-label={`Delete ${props.name}`}
          title="Delete this preset"
          onClick={props.onDelete}
        >
          <TrashIcon size={12} />
        </button>
      )}
    </div>
  );
}

function SaveDialog({ initial, onClose }: { initial: string; onClose: () => void }) {
  const name = useSignal(initial);
  const save = (e: Event) => {
    e.preventDefault();
    presets.save(name.value.trim()).then(onClose).catch(showError);
  };
  return (
    <Popup title="Save preset" place="centre" onClose={onClose}>
      <form class="save-form" onSubmit={save}>
        <label class="field">
          <span>Name</span>
          <input
            type="text"
            value={name.value}
            maxLength={64}
            spellcheck={false}
            onInput={(e) => (name.value = (e.currentTarget as HTMLInputElement).value)}
          />
        </label>
        <div class="dialog-buttons">
          <button type="button" class="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" class="button button--accent">
            Save
          </button>
        </div>
      </form>
    </Popup>
  );
}
