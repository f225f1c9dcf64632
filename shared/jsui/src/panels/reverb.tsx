/** The reverb family's engine panels: spring, shimmer, studio and simple. */
import { useMemo } from "preact/hooks";
import { choice, toggle, type SliderRelay } from "../bridge/relays";
import { Segmented } from "../controls/Choice";
import { Knob } from "../controls/Knob";
import { Toggle } from "../controls/Toggle";
import { Canvas, palette } from "../displays/Canvas";
import { caption, clamp01, grid } from "../displays/draw";
import {
  Controls,
  pictureHeight,
  pictureWidth,
  usePlain,
  type EngineDef,
  type EnginePanelProps,
} from "./EngineStrip";

interface Envelope {
  decaySeconds: number;
  predelaySeconds?: number;
  /** Brightness 0..1: how much of the tail's top stays. */
  damping?: number;
  /** A ripple on the tail, 0..1 (the spring's bounce). */
  ripple?: number;
  /** Rising sparkle, 0..1 (the shimmer's octave). */
  bloom?: number;
}

/** A round span for the time axis that holds the tail with room to spare. */
function shownSpan(seconds: number): number {
  return [1, 2, 3, 5, 8, 10, 15, 20, 30].find((s) => s >= seconds * 1.25) ?? 30;
}

/** The tail's amplitude over time: a 60 dB fall over the decay time, after the pre-delay. */
function drawEnvelope(g: CanvasRenderingContext2D, w: number, h: number, e: Envelope) {
  const p = palette();
  const pre = e.predelaySeconds ?? 0;
  const span = shownSpan(pre + e.decaySeconds);
  grid(g, w, h, p, span <= 10 ? span : span / 5, 4);
  const m = 6;
  // The level in dB, drawn bowed (the square of its place on a 60 dB scale): it reaches the floor at the
  // decay time, as the ear hears it, yet still falls fastest at first.
  const height = (t: number) => {
    if (t < pre) return 0;
    const since = t - pre;
    const rise = e.bloom ? 0.1 + e.bloom * 0.1 * span : 0.004 * span;
    const attack = Math.min(1, since / rise);
    const fallDb = (-60 * Math.max(0, since - rise)) / Math.max(0.05, e.decaySeconds);
    const rippleDb = e.ripple
      ? e.ripple * 6 * Math.sin(2 * Math.PI * (18 / span) * since) * Math.exp(-since * 2)
      : 0;
    const place = Math.max(0, 1 + Math.min(0, fallDb + rippleDb) / 60);
    return attack * place * place;
  };
  const yOf = (a: number) => m + (1 - a) * (h - 2 * m);
  const path = () => {
    g.beginPath();
    for (let i = 0; i <= w; i++) {
      const y = yOf(height((i / w) * span));
      if (i === 0) g.moveTo(i, y);
      else g.lineTo(i, y);
    }
  };
  path();
  g.lineTo(w, h);
  g.lineTo(0, h);
  g.closePath();
  const shade = g.createLinearGradient(0, 0, 0, h);
  shade.addColorStop(0, p.accentSoft);
  shade.addColorStop(1, "transparent");
  g.fillStyle = shade;
  g.fill();
  path();
  g.strokeStyle = p.accent;
  g.lineWidth = 1.7;
  g.stroke();
  // The direct sound, for scale.
  g.fillStyle = p.ink;
  g.fillRect(0, m, 2, h - 2 * m);
  const end = ((pre + e.decaySeconds) / span) * w;
  g.strokeStyle = p.second;
  g.setLineDash([3, 3]);
  g.beginPath();
  g.moveTo(Math.round(end) + 0.5, m);
  g.lineTo(Math.round(end) + 0.5, h);
  g.stroke();
  g.setLineDash([]);
  caption(g, "−60 dB", Math.min(w - 4, end + 4), m, p, end + 40 > w ? "right" : "left");
  caption(g, `${span} s`, w - 4, h - 13, p, "right");
}

const watchAll = (v: Record<string, SliderRelay>) => () =>
  Object.values(v).forEach((r) => void r.plain.value);

function SpringPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["spring.decay", "spring.tension", "spring.hicut"]);
  const amp = useMemo(() => toggle(`${module}spring.amp`), [module]);
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        label="Spring: the decay of the tail"
        draw={(g, w, h) =>
          drawEnvelope(g, w, h, {
            decaySeconds: v["spring.decay"]!.plain.peek() * (amp.value.peek() ? 2.6 : 1),
            ripple: 0.3 + (v["spring.tension"]!.plain.peek() / 100) * 0.7,
            damping: 1 - clamp01((v["spring.hicut"]!.plain.peek() - 1000) / 19000),
          })
        }
        watch={() => {
          watchAll(v)();
          void amp.value.value;
        }}
      />
      <Controls>
        <Knob id={`${module}spring.decay`} label="Decay" />
        <Knob id={`${module}spring.tension`} label="Tension" />
        <div class="controls-cell">
          <Toggle id={`${module}spring.amp`} label="Amp" tooltip="The tank driven by a valve amplifier" />
        </div>
        <Knob id={`${module}spring.locut`} label="Low cut" />
        <Knob id={`${module}spring.hicut`} label="High cut" />
      </Controls>
    </>
  );
}

function ShimmerPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["space.decay", "space.damping"]);
  const octave = useMemo(() => choice(`${module}space.octave`), [module]);
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        label="Shimmer: the decay of the tail"
        draw={(g, w, h) =>
          drawEnvelope(g, w, h, {
            decaySeconds: v["space.decay"]!.plain.peek(),
            damping: v["space.damping"]!.plain.peek() / 100,
            bloom: octave.index.peek() === 1 ? 0.2 : 1,
          })
        }
        watch={() => {
          watchAll(v)();
          void octave.index.value;
        }}
      />
      <Controls>
        <Knob id={`${module}space.decay`} label="Decay" />
        <Knob id={`${module}space.damping`} label="Damping" />
        <div class="controls-cell" />
        <Knob id={`${module}space.locut`} label="Low cut" />
        <Knob id={`${module}space.hicut`} label="High cut" />
        <div class="controls-cell" />
        <div class="controls-wide">
          <Segmented id={`${module}space.octave`} label="Octave" />
        </div>
      </Controls>
    </>
  );
}

function StudioPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["studio.decay", "studio.predelay", "studio.damping"]);
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        label="Studio: the decay of the tail"
        draw={(g, w, h) =>
          drawEnvelope(g, w, h, {
            decaySeconds: v["studio.decay"]!.plain.peek(),
            predelaySeconds: v["studio.predelay"]!.plain.peek() / 1000,
            damping: v["studio.damping"]!.plain.peek() / 100,
          })
        }
        watch={watchAll(v)}
      />
      <Controls>
        <Knob id={`${module}studio.decay`} label="Decay" />
        <Knob id={`${module}studio.size`} label="Size" />
        <Knob id={`${module}studio.predelay`} label="Pre-delay" />
        <Knob id={`${module}studio.damping`} label="Damping" />
        <Knob id={`${module}studio.locut`} label="Low cut" />
        <Knob id={`${module}studio.hicut`} label="High cut" />
      </Controls>
    </>
  );
}

function SimplePanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["simple.amount"]);
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        label="Simple: the decay of the tail"
        draw={(g, w, h) => {
          const a = clamp01(v["simple.amount"]!.plain.peek() / 100);
          drawEnvelope(g, w, h, { decaySeconds: 0.8 * Math.pow(6.25, a), damping: 0.15 + 0.3 * a });
        }}
        watch={watchAll(v)}
      />
      <Controls>
        <div class="controls-cell" />
        <Knob id={`${module}simple.amount`} label="Amount" size="l" tooltip="More room, longer tail" />
      </Controls>
      <p class="engine-note">One control: size, decay and colour move together.</p>
    </>
  );
}

export const reverbEngines: EngineDef[] = [
  { prefix: "spring.", Panel: SpringPanel },
  { prefix: "space.", Panel: ShimmerPanel },
  { prefix: "studio.", Panel: StudioPanel },
  { prefix: "simple.", Panel: SimplePanel },
];
