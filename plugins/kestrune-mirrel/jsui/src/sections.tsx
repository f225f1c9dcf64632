/** The sections around the grain field: grains, pitch and scale, filter and drive, delay, reverb, mixer and EQ. */
import type { ComponentChildren } from "preact";
import { Segmented, Stepper } from "@kestrune/jsui/controls/Choice";
import { Knob } from "@kestrune/jsui/controls/Knob";
import { Toggle } from "@kestrune/jsui/controls/Toggle";
import { Canvas, palette } from "@kestrune/jsui/displays/Canvas";
import { FreezeBar, GrainField, meters, tempoText } from "./grains";
import { RoutedKnob } from "./lfo";
import { usePainterOn } from "./painter";

export function Panel(props: {
  section: string;
  name: string;
  /** The module whose accent the section takes; the page's own when none. */
  accent?: string;
  tools?: ComponentChildren;
  children: ComponentChildren;
}) {
  return (
    <section class="panel" data-section={props.section} data-accent={props.accent} aria-label={props.name}>
      <header class="panel-title">
        <span class="panel-name">{props.name}</span>
        {props.tools && <span class="panel-tools">{props.tools}</span>}
      </header>
      {props.children}
    </section>
  );
}

export function GrainSection() {
  return (
    <Panel section="grains" name="Grains">
      <div class="knobs knobs--4">
        <RoutedKnob id="size" label="Size" size="l" tooltip="The length of each grain" />
        <RoutedKnob id="density" label="Rate" size="l" tooltip="How often grains start, as a note value" />
        <RoutedKnob id="offset" label="Offset" size="m" tooltip="How far behind the input the grains read" />
        <RoutedKnob
          id="chance"
          label="Chance"
          size="m"
          tooltip="The share of spawn ticks that start a grain"
        />
        <RoutedKnob id="shape" label="Shape" size="s" tooltip="The envelope: soft to steep" />
        <RoutedKnob
          id="scatter"
          label="Scatter"
          size="s"
          tooltip="Randomness of length, timing and position"
        />
        <RoutedKnob id="reverse" label="Reverse" size="s" tooltip="The share of grains that play backwards" />
        <RoutedKnob
          id="stereo"
          label="Wide"
          size="s"
          tooltip="How far the grains spread across the stereo field"
        />
        <RoutedKnob
          id="stretch"
          label="Stretch"
          size="s"
          tooltip="Reads move with the bar: time-stretched loops"
        />
        <RoutedKnob id="feedback" label="Feedback" size="s" tooltip="Grains recorded back into the buffer" />
        <RoutedKnob
          id="mod"
          label="Rnd Mod"
          size="s"
          tooltip="Random Mod: a slow pitch wobble of new grains"
        />
        <RoutedKnob id="bit" label="Bit" size="s" tooltip="Sample-rate reduction of the grains" />
      </div>
      <div class="panel-row">
        <span class="row-label">Window</span>
        <Segmented
          id="shapefamily"
          label="Window"
          short={["Tri", "Gauss", "Sinc", "Spike"]}
          tooltip="The grain window's family"
        />
      </div>
      <div class="panel-row">
        <Stepper id="stretchlen" label="Stretch length" tooltip="The length the stretch repeats over" />
      </div>
    </Panel>
  );
}

export function PitchSection() {
  return (
    <Panel
      section="pitch"
      accent="pasquin"
      name="Pitch & Scale"
      tools={<Toggle id="scaleon" label="Scale" tooltip="Snap grains onto the scale and root" />}
    >
      <div class="knobs knobs--4">
        <RoutedKnob id="plow" label="Low" size="m" tooltip="Grains an octave down" />
        <RoutedKnob id="puni" label="Unison" size="m" tooltip="Grains at the played pitch" />
        <RoutedKnob id="phigh" label="High" size="m" tooltip="Grains an octave up" />
        <RoutedKnob id="pmix" label="Scale Mix" size="m" tooltip="The share of grains moved onto the scale" />
      </div>
      <div class="panel-row">
        <Stepper id="scale" label="Scale" tooltip="The scale the grains move onto" />
      </div>
      <div class="panel-row">
        <Stepper id="root" label="Root" tooltip="The scale's root note" />
      </div>
    </Panel>
  );
}

export function FieldSection() {
  return (
    <Panel section="field" name="Grain Field" tools={<span class="figure tempo">{tempoText}</span>}>
      <GrainField />
      <FreezeBar />
    </Panel>
  );
}

export function ToneSection() {
  return (
    <Panel section="tone" name="Filter & Drive" accent="glitchen">
      <div class="knobs knobs--4">
        <RoutedKnob id="filter" label="Filter" size="m" tooltip="The grains' low-pass: open at the top" />
        <RoutedKnob id="reso" label="Reso" size="m" tooltip="The filter's resonance" />
        <RoutedKnob id="drive" label="Drive" size="m" tooltip="Saturation after the grains" />
      </div>
    </Panel>
  );
}

const routing = ["D/W", "Wet", "Dry"];

export function DelaySection() {
  return (
    <Panel
      section="delay"
      accent="delay"
      name="Delay"
      tools={
        <>
          <Segmented
            id="droute"
            label="Delay routing"
            short={routing}
            tooltip="What the delay hears: dry and wet, the wet alone, or the dry alone"
          />
          <Toggle id="delon" label="On" tooltip="The delay on or off" />
        </>
      }
    >
      <div class="knobs knobs--4">
        <Knob
          id="ltime"
          label="Left"
          size="s"
          textFollows={["dtsync", "dlink"]}
          tooltip="The left echo time"
        />
        <Knob
          id="rtime"
          label="Right"
          size="s"
          textFollows={["dtsync", "dlink"]}
          tooltip="The right echo time"
        />
        <Knob id="dfb" label="Feedback" size="s" tooltip="How much each echo repeats" />
        <Knob id="dmix" label="Mix" size="s" tooltip="The echoes' level" />
      </div>
      <div class="panel-row">
        <Toggle id="dlink" label="Link" tooltip="Both sides follow the side touched last" />
        <Toggle id="dtsync" label="Sync" tooltip="Times as note values of the host's tempo" />
        <Segmented
          id="dtype"
          label="Delay type"
          short={["Normal", "Wide", "Ping"]}
          tooltip="Normal, wide or ping-pong echoes"
        />
      </div>
    </Panel>
  );
}

export function ReverbSection() {
  return (
    <Panel
      section="reverb"
      accent="reverb"
      name="Reverb"
      tools={
        <>
          <Segmented
            id="rroute"
            label="Reverb routing"
            short={routing}
            tooltip="What the reverb hears: dry and wet, the wet alone, or the dry alone"
          />
          <Toggle id="revon" label="On" tooltip="The reverb on or off" />
        </>
      }
    >
      <div class="knobs knobs--4">
        <Knob id="decay" label="Decay" size="s" tooltip="The reverb's decay time" />
        <Knob id="rlocut" label="Low Cut" size="s" tooltip="Keeps the lows out of the reverb" />
        <Knob id="rmix" label="Mix" size="s" tooltip="The reverb's level" />
      </div>
    </Panel>
  );
}

const meterWidth = 26;
const meterHeight = 64;

/** The grain and dry peaks, as bars on a decibel scale. */
function Meters() {
  const { hand } = usePainterOn(meters.listeners);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const height = (peak: number) =>
      Math.min(1, Math.max(0, (20 * Math.log10(Math.max(peak, 1e-6)) + 48) / 54)) * h;
    [meters.dry, meters.level].forEach((peak, i) => {
      const x = i * (w / 2 + 1);
      const bar = w / 2 - 1;
      g.fillStyle = p.level;
      g.fillRect(x, 0, bar, h);
      g.fillStyle = i === 0 ? p.second : p.accent;
      const filled = height(peak);
      g.fillRect(x, h - filled, bar, filled);
    });
  };
  return (
    <div class="meters" title="Dry and grain peaks">
      <Canvas
        width={meterWidth}
        height={meterHeight}
        draw={draw}
        label="Dry and grain level meters"
        painter={hand}
      />
      <div class="meter-labels" aria-hidden="true">
        <span>D</span>
        <span>G</span>
      </div>
    </div>
  );
}

export function MixerSection() {
  return (
    <Panel
      section="mixer"
      name="Mixer"
      tools={<Toggle id="mlink" label="Link" tooltip="Dry and grains move together" />}
    >
      <div class="mixer">
        <Meters />
        <RoutedKnob id="dry" label="Dry" size="m" tooltip="The input's level in the mix" />
        <RoutedKnob id="grains" label="Grains" size="m" tooltip="The grains' level in the mix" />
        <Knob id="level" label="Level" size="m" bipolar origin={0} tooltip="The output level" />
      </div>
    </Panel>
  );
}
