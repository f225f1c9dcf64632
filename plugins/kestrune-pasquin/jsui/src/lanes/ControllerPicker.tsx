/** The controller of a CC lane: one of the synthesiser profile's named controllers, or any number. */
import { useSignal } from "@preact/signals";
import { slider } from "@kestrune/jsui/bridge/relays";
import { Popup } from "@kestrune/jsui/chrome/Popup";
import { NumberStepper } from "@kestrune/jsui/controls/NumberStepper";
import { controllerName, selectedProfile } from "../settings/synths";

export function ControllerPicker({ id, lane }: { id: "cc1" | "cc2"; lane: string }) {
  const open = useSignal(false);
  const relay = slider(id);
  const number = Math.round(relay.plain.value);
  const profile = selectedProfile.value;
  const pick = (n: number) => {
    relay.beginGesture();
    relay.set(relay.toNormalised(n));
    relay.endGesture();
    open.value = false;
  };
  return (
    <>
      <button
        type="button"
        class="lane-cc"
        aria-haspopup="listbox"
        data-parameter-index={relay.properties.value.parameterIndex}
        title={`${lane} sends controller ${number}: click to choose another`}
        onClick={() => (open.value = true)}
      >
        {controllerName(number) || `CC ${number}`}
      </button>
      {open.value && (
        <Popup title={`${lane} controller`} onClose={() => (open.value = false)}>
          <div class="controller-picker">
            <NumberStepper id={id} label="Number" />
            {profile ? (
              <div class="choice-list" role="listbox" aria-label={profile.name}>
                <div class="preset-group-title">{profile.name}</div>
                {profile.targets.map(([n, name]) => (
                  <button
                    type="button"
                    role="option"
                    aria-selected={n === number}
                    class={n === number ? "is-on" : ""}
                    onClick={() => pick(n)}
                  >
                    <span class="controller-number figure">{n}</span>
                    {name}
                  </button>
                ))}
              </div>
            ) : (
              <p class="dialog-text">
                Choose your synthesiser in the MIDI setup to pick its controllers by name.
              </p>
            )}
          </div>
        </Popup>
      )}
    </>
  );
}
