/** The EQ: input and output gain, its place before or after the chain, three simple knobs, and the eight bands
 * with their response over the live spectrum in a dialog. */
import { useSignal } from "@preact/signals";
import { Segmented } from "@kestrune/jsui/controls/Choice";
import { Knob } from "@kestrune/jsui/controls/Knob";
import { Toggle } from "@kestrune/jsui/controls/Toggle";
import { EqDialog, EqThumbnail } from "@kestrune/jsui/panels/eq";

export function GlobalColumn() {
  const open = useSignal(false);
  return (
    <aside class="globals" aria-label="Input, output and EQ">
      <div class="section-title">Gain</div>
      <Knob id="ingain" label="Input" size="m" bipolar tooltip="Input gain before everything" />
      <Knob id="outgain" label="Output" size="m" bipolar tooltip="Output gain after everything" />
      <div class="section-title globals-eq">EQ</div>
      <Toggle id="eq.on" label="EQ" tooltip="The EQ on or off" />
      <Segmented id="eq.pos" label="EQ position" tooltip="Before or after the chain" />
      <Segmented
        id="eq.mode"
        label="EQ mode"
        short={["3", "8"]}
        tooltip="Three simple knobs or eight bands"
      />
      <Knob id="eq.low" label="Low" size="s" bipolar tooltip="Low shelf at 250 Hz (simple mode)" />
      <Knob id="eq.mid" label="Mid" size="s" bipolar tooltip="Bell at 790 Hz (simple mode)" />
      <Knob id="eq.high" label="High" size="s" bipolar tooltip="High shelf at 2.5 kHz (simple mode)" />
      <EqThumbnail onOpen={() => (open.value = true)} />
      <button
        type="button"
        class="button eq-open"
        onClick={() => (open.value = true)}
        title="The eight bands"
      >
        Bands…
      </button>
      {open.value && <EqDialog onClose={() => (open.value = false)} />}
    </aside>
  );
}
