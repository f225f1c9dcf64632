/** The MIDI setup: channel, the CC lanes' controllers with learn, the keys mode and the synthesiser profiles. */
import { useSignal } from "@preact/signals";
import { useEffect } from "preact/hooks";
import { callNative, onEvent } from "@kestrune/jsui/bridge/backend";
import { slider } from "@kestrune/jsui/bridge/relays";
import { showError } from "@kestrune/jsui/chrome/errors";
import { Popup } from "@kestrune/jsui/chrome/Popup";
import { Segmented } from "@kestrune/jsui/controls/Choice";
import { NumberStepper } from "@kestrune/jsui/controls/NumberStepper";
import {
  builtInProfiles,
  controllerName,
  customProfiles,
  loadSynths,
  selectedProfile,
  selectProfile,
  type SynthProfile,
} from "../settings/synths";
import { ProfileEditor } from "./ProfileEditor";

/** Controller learn: the lane that waits for a controller, -1 while none does. */
const learning = { lane: -1 };

function LearnRow({ lane, waiting, onLearn }: { lane: number; waiting: boolean; onLearn: () => void }) {
  const id = lane === 0 ? "cc1" : "cc2";
  const number = Math.round(slider(id).plain.value);
  const name = controllerName(number);
  return (
    <div class="learn-row">
      <NumberStepper
        id={id}
        label={`CC ${lane + 1}`}
        tooltip={`The controller that lane CC ${lane + 1} sends`}
      />
      <span class="learn-name">{name}</span>
      <button
        type="button"
        class={`button${waiting ? " button--accent is-waiting" : ""}`}
        aria-pressed={waiting}
        title="Move a control on your keyboard or synthesiser to take its controller number"
        onClick={onLearn}
      >
        {waiting ? "Listening…" : "Learn"}
      </button>
    </div>
  );
}

const noProfile: SynthProfile = { name: "None", targets: [] };

function ProfileRow({
  profile,
  current,
  onPick,
}: {
  profile: SynthProfile;
  current: boolean;
  onPick: () => void;
}) {
  return (
    <button
      type="button"
      role="option"
      aria-selected={current}
      class={`profile${current ? " is-on" : ""}`}
      onClick={onPick}
    >
      <span class="profile-name">{profile.name}</span>
      <span class="profile-targets">
        {profile === noProfile
          ? "Controller numbers only"
          : profile.targets
              .slice(0, 3)
              .map((t) => `${t[1]} ${t[0]}`)
              .join(" · ")}
      </span>
    </button>
  );
}

export function MidiSetup({ onClose }: { onClose: () => void }) {
  const waiting = useSignal(-1);
  const editing = useSignal(false);
  useEffect(() => {
    loadSynths().catch(showError);
    const stop = onEvent("pasquinLearn", (payload) => {
      const p = payload as { lane?: unknown } | null;
      if (p && p.lane === waiting.peek()) waiting.value = -1;
    });
    return () => {
      stop();
      if (learning.lane >= 0) callNative("ccLearn", -1).catch(showError);
      learning.lane = -1;
    };
  }, []);
  const learn = (lane: number) => {
    const arm = waiting.peek() === lane ? -1 : lane;
    callNative("ccLearn", arm)
      .then((answer) => {
        learning.lane = typeof answer === "number" ? answer : -1;
        waiting.value = learning.lane;
      })
      .catch(showError);
  };
  const selected = selectedProfile.value;
  if (editing.value) return <ProfileEditor onClose={() => (editing.value = false)} />;
  const pick = (p: SynthProfile | null) => selectProfile(p).catch(showError);
  return (
    <Popup title="MIDI setup" size="wide" place="centre" onClose={onClose}>
      <div class="setup">
        <div class="setup-section">
          <div class="setup-title">Output</div>
          <div class="setup-row">
            <NumberStepper
              id="channel"
              label="Channel"
              tooltip="The MIDI channel of every note and controller"
            />
          </div>
          <LearnRow lane={0} waiting={waiting.value === 0} onLearn={() => learn(0)} />
          <LearnRow lane={1} waiting={waiting.value === 1} onLearn={() => learn(1)} />
        </div>
        <div class="setup-section">
          <div class="setup-title">Keys</div>
          <Segmented
            id="keys"
            label="Keys"
            tooltip="What held keys do: nothing, transpose the line, or let it play only while held"
          />
          <p class="setup-note">
            Transpose: held keys move the line. Gate: the line plays only while a key is held.
          </p>
        </div>
        <div class="setup-section setup-profiles">
          <div class="setup-title">
            Synthesiser
            <button type="button" class="link" onClick={() => (editing.value = true)}>
              Your profiles…
            </button>
          </div>
          <div class="profiles" role="listbox" aria-label="Synthesiser profiles">
            <ProfileRow profile={noProfile} current={!selected} onPick={() => pick(null)} />
            {builtInProfiles.map((p) => (
              <ProfileRow profile={p} current={selected?.name === p.name} onPick={() => pick(p)} />
            ))}
            {customProfiles.value.map((p) => (
              <ProfileRow profile={p} current={selected?.name === p.name} onPick={() => pick(p)} />
            ))}
          </div>
        </div>
      </div>
    </Popup>
  );
}
