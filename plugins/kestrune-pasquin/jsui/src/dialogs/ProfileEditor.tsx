/** The user's own synthesiser profiles: a name and the controllers worth sending, each with its label. */
import { useSignal } from "@preact/signals";
import { showError } from "@kestrune/jsui/chrome/errors";
import { Popup } from "@kestrune/jsui/chrome/Popup";
import { PlusIcon, TrashIcon } from "@kestrune/jsui/icons/icons";
import {
  customProfiles,
  highestController,
  maxProfiles,
  maxTargets,
  saveCustomProfiles,
  type SynthProfile,
} from "../settings/synths";

const blank = (): SynthProfile => ({ name: "", targets: [[74, "Cutoff"]] });

export function ProfileEditor({ onClose }: { onClose: () => void }) {
  const list = useSignal<SynthProfile[]>(
    customProfiles
      .peek()
      .map((p) => ({ ...p, targets: p.targets.map((t) => [...t]) as SynthProfile["targets"] })),
  );
  const at = useSignal(list.peek().length ? 0 : -1);
  const profile = list.value[at.value];
  const change = (f: (p: SynthProfile) => void) => {
    const next = [...list.peek()];
    const p = next[at.peek()];
    if (!p) return;
    f(p);
    list.value = next;
  };
  const save = () => {
    const clean = list.peek().filter((p) => p.name.trim());
    saveCustomProfiles(clean).then(onClose).catch(showError);
  };
  return (
    <Popup title="Your synthesiser profiles" size="wide" place="centre" onClose={onClose}>
      <div class="profile-editor">
        <div class="profile-list" role="listbox" aria-label="Your profiles">
          {list.value.map((p, i) => (
            <button
              type="button"
              role="option"
              aria-selected={i === at.value}
              class={i === at.value ? "is-on" : ""}
              onClick={() => (at.value = i)}
            >
              {p.name || "Unnamed"}
            </button>
          ))}
          <button
            type="button"
            class="link"
            disabled={list.value.length >= maxProfiles}
            onClick={() => {
              list.value = [...list.peek(), blank()];
              at.value = list.peek().length - 1;
            }}
          >
            New profile
          </button>
        </div>
        {profile ? (
          <div class="profile-form">
            <label class="field">
              <span>Name</span>
              <input
                type="text"
                maxLength={40}
                spellcheck={false}
                value={profile.name}
                onInput={(e) => change((p) => (p.name = (e.currentTarget as HTMLInputElement).value))}
              />
            </label>
            <div class="targets">
              {profile.targets.map((t, i) => (
                <div class="target">
                  <input
                    type="number"
                    class="target-number"
                    aria-label="Controller number"
                    min={0}
                    max={highestController}
                    value={t[0]}
                    onInput={(e) =>
                      change(
                        (p) =>
                          (p.targets[i]![0] = Math.min(
                            highestController,
                            Math.max(0, Math.round(Number((e.currentTarget as HTMLInputElement).value) || 0)),
                          )),
                      )
                    }
                  />
                  <input
                    type="text"
                    class="target-label"
                    aria-label="Controller label"
                    maxLength={24}
                    spellcheck={false}
                    value={t[1]}
                    onInput={(e) =>
                      change((p) => (p.targets[i]![1] = (e.currentTarget as HTMLInputElement).value))
                    }
                  />
                  <button
                    type="button"
                    class="icon-button"
                    aria-label="Remove this controller"
                    onClick={() => change((p) => p.targets.splice(i, 1))}
                  >
                    <TrashIcon size={12} />
                  </button>
                </div>
              ))}
              <button
                type="button"
                class="link add-target"
                disabled={profile.targets.length >= maxTargets}
                onClick={() => change((p) => p.targets.push([1, "Modulation"]))}
              >
                <PlusIcon size={11} /> Add a controller
              </button>
            </div>
            <button
              type="button"
              class="button"
              onClick={() => {
                list.value = list.peek().filter((_, i) => i !== at.peek());
                at.value = Math.min(at.peek(), list.peek().length - 1);
              }}
            >
              Delete profile
            </button>
          </div>
        ) : (
          <p class="dialog-text profile-form">
            Make a profile for your synthesiser: name the controllers it answers to, and the CC lanes show
            their names.
          </p>
        )}
      </div>
      <div class="dialog-buttons">
        <button type="button" class="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" class="button button--accent" onClick={save}>
          Save
        </button>
      </div>
    </Popup>
  );
}
