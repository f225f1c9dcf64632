/** The generator: style, Fill, Jitter, Variation, Dice, Mutate with its flash, and automatic mutation. */
import { useComputed } from "@preact/signals";
import { useMemo } from "preact/hooks";
import { reportFailure } from "@kestrune/jsui/bridge/backend";
import { choice } from "@kestrune/jsui/bridge/relays";
import { RadioButtons, Stepper } from "@kestrune/jsui/controls/Choice";
import { Knob } from "@kestrune/jsui/controls/Knob";
import { Toggle } from "@kestrune/jsui/controls/Toggle";
import { DiceIcon, MutateIcon } from "@kestrune/jsui/icons/icons";
import { edition } from "../edition";
import { act, flash } from "../song/store";

function StylePicker() {
  const relay = useMemo(() => choice("style"), []);
  return (
    <RadioButtons
      relay={relay}
      class={`styles styles--${edition.styles.length}`}
      label="Style"
      title="The kind of line that Dice writes and Mutate keeps to"
      only={edition.styles}
    />
  );
}

export function Generate() {
  const flashKey = useComputed(() => flash.value.at);
  return (
    <section class="panel generate" aria-label="Generate">
      <div class="panel-title">Generate</div>
      <StylePicker />
      <div class="generate-knobs">
        {/* Fill and Jitter are neutral at the middle, where the style has its own way. */}
        <Knob
          id="density"
          label="Fill"
          size="m"
          bipolar
          origin={0.5}
          tooltip="How many steps play: the style's own at the middle"
        />
        <Knob
          id="jitter"
          label="Jitter"
          size="m"
          bipolar
          origin={0.5}
          tooltip="Left: more roots. Right: notes stray further from the line"
        />
        <Knob
          id="variation"
          label="Variation"
          size="m"
          tooltip="How far a dice strays from its style, and how much Mutate changes"
        />
      </div>
      <div class="generate-actions">
        <button
          type="button"
          class="big-button big-button--accent"
          title="Write new lines into the shown lanes of this pattern (locked lanes and steps stay)"
          onClick={() => act("dice", -1).catch(reportFailure)}
        >
          <DiceIcon size={16} />
          Dice
        </button>
        {edition.mutation && (
          <button
            type="button"
            class="big-button mutate"
            key={flashKey.value}
            data-flash={flashKey.value > 0 ? "" : undefined}
            title="Change a few notes in the manner of the style; Variation sets how many"
            onClick={() => act("mutate", -1).catch(reportFailure)}
          >
            <MutateIcon size={16} />
            Mutate
          </button>
        )}
      </div>
      {edition.mutation && (
        <div class="generate-auto">
          <Toggle id="auto" label="Auto-mutate" tooltip="Mutate by itself while the sequence plays" />
          <Stepper id="autoRate" label="Auto-mutate rate" tooltip="How often Auto-mutate changes the line" />
        </div>
      )}
    </section>
  );
}
