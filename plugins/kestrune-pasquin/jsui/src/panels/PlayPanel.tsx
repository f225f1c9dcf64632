/** How the song plays: step rate, direction, swing, gate and transposition. */
import { Stepper } from "@kestrune/jsui/controls/Choice";
import { Knob } from "@kestrune/jsui/controls/Knob";
import { NumberStepper } from "@kestrune/jsui/controls/NumberStepper";

export function PlayPanel() {
  return (
    <section class="panel play" aria-label="Playback">
      <div class="panel-title">Play</div>
      <div class="play-grid">
        <div class="play-choices">
          <Stepper id="rate" label="Rate" tooltip="The length of one step" />
          <Stepper id="direction" label="Direction" tooltip="The order in which every lane plays its steps" />
          <NumberStepper id="transpose" label="Transpose" tooltip="Semitones added to every note" />
        </div>
        <Knob id="swing" label="Swing" size="m" tooltip="Delays every second step" />
        <Knob id="gate" label="Gate" size="m" tooltip="Scales every note's length" />
      </div>
    </section>
  );
}
