/** The modulation family's engine panels: tape, tremolo, chorus, phaser, filter and pitch. */
import { useSignal } from "@preact/signals";
import { useEffect, useMemo } from "preact/hooks";
import { callNative, nativeExists, onEvent } from "../bridge/backend";
import { choice, toggle } from "../bridge/relays";
import { showError } from "../chrome/errors";
import { Popup } from "../chrome/Popup";
import { Segmented, Stepper } from "../controls/Choice";
import { Knob } from "../controls/Knob";
import { Toggle } from "../controls/Toggle";
import { Canvas, palette, type Painter } from "../displays/Canvas";
import { caption, clamp01, curve, frequencyPosition, grid } from "../displays/draw";
import {
  Controls,
  pictureHeight,
  pictureWidth,
  Row,
  usePlain,
  type EngineDef,
  type EnginePanelProps,
} from "./EngineStrip";

/** A painter that keeps the numbers of a readout event in target, each from its field of the payload (0 when it is
    missing or not a number), and paints again only when one of them moved. */
function followReadout<T extends Record<string, number>>(
  event: string,
  target: T,
  fields: { [K in keyof T]: string },
): (paint: Painter) => () => void {
  return (paint) =>
    onEvent(event, (payload) => {
      const m = (payload ?? {}) as Record<string, unknown>;
      let moved = false;
      for (const key of Object.keys(fields) as (keyof T)[]) {
        const raw = m[fields[key]];
        const value = (typeof raw === "number" ? raw : 0) as T[keyof T];
        if (value !== target[key]) {
          target[key] = value;
          moved = true;
        }
      }
      if (moved) paint.invalidate();
    });
}

function TapePanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["tape.sat", "tape.flutter", "tape.wear", "tape.noise"]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p);
    const sat = v["tape.sat"]!.plain.peek() / 100;
    const flutter = v["tape.flutter"]!.plain.peek() / 100;
    const wear = v["tape.wear"]!.plain.peek() / 100;
    const noise = v["tape.noise"]!.plain.peek() / 100;
    const drive = 0.6 + sat * 3;
    const shaped = (x: number) => Math.tanh(drive * x) / Math.tanh(drive);
    const wobble = (x: number) => x + flutter * 0.025 * Math.sin(2 * Math.PI * 3 * x);
    const loss = (x: number) => 1 - wear * 0.45 * x;
    curve(g, w, h, (x) => 0.5 + 0.42 * loss(x) * shaped(Math.sin(2 * Math.PI * 2.5 * wobble(x))), p.accent, {
      fill: p.accentSoft,
    });
    let seed = 7;
    g.fillStyle = p.text;
    for (let i = 0; i < Math.round(noise * 90); i++) {
      seed = (seed * 16807) % 2147483647;
      const x = (seed % 1000) / 1000;
      seed = (seed * 16807) % 2147483647;
      const y = (seed % 1000) / 1000;
      g.fillRect(x * w, y * h, 1, 1);
    }
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Tape: the signal through saturation, flutter and wear"
        watch={() => Object.values(v).forEach((r) => void r.plain.value)}
      />
      <Controls>
        <Knob id={`${module}tape.sat`} label="Saturation" />
        <Knob id={`${module}tape.flutter`} label="Flutter" />
        <Knob id={`${module}tape.wear`} label="Wear" />
        <Knob id={`${module}tape.noise`} label="Noise" />
        <Row>
          <Toggle id={`${module}tape.stereo`} label="Stereo" tooltip="Independent flutter on each side" />
        </Row>
      </Controls>
    </>
  );
}

/** An LFO of the shape control: sine at 0, rounder to square towards 1. */
function shapedSine(phase: number, shape: number): number {
  const sine = Math.sin(2 * Math.PI * phase);
  const square = Math.tanh(9 * sine) / Math.tanh(9);
  return sine + shape * shape * (square - sine);
}

function TremoloPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["trem.amount", "trem.shape", "trem.attack", "trem.tube"]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p);
    const amount = v["trem.amount"]!.plain.peek() / 100;
    const shape = v["trem.shape"]!.plain.peek() / 100;
    const attack = v["trem.attack"]!.plain.peek();
    const tube = v["trem.tube"]!.plain.peek() / 100;
    const rise = Math.min(0.9, attack / 4);
    curve(
      g,
      w,
      h,
      (x) => {
        const swell = rise > 0 ? Math.min(1, x / rise) : 1;
        const lfo = shapedSine(x * 3, shape);
        const gain = 1 - amount * swell * (0.5 - 0.5 * lfo);
        return gain * (1 - tube * 0.12 * (1 - gain));
      },
      p.accent,
      { fill: p.accentSoft },
    );
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Tremolo: the gain over time"
        watch={() => Object.values(v).forEach((r) => void r.plain.value)}
      />
      <Controls>
        <Knob id={`${module}trem.amount`} label="Amount" />
        <Knob id={`${module}trem.rate`} label="Rate" textFollows={[`${module}trem.sync`]} />
        <Knob id={`${module}trem.shape`} label="Shape" tooltip="Round to square" />
        <Knob id={`${module}trem.tube`} label="Tube" tooltip="The warmth of a valve amplifier's tremolo" />
        <Knob id={`${module}trem.attack`} label="Attack" tooltip="How long the tremolo takes to swell in" />
        <Row>
          <Toggle id={`${module}trem.sync`} label="Sync" tooltip="Follow the host's tempo" />
        </Row>
      </Controls>
    </>
  );
}

function ChorusPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["chorus.rate", "chorus.depth", "chorus.phase"]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p);
    const rate = v["chorus.rate"]!.plain.peek();
    const depth = v["chorus.depth"]!.plain.peek() / 100;
    const offset = v["chorus.phase"]!.plain.peek() / 360;
    const cycles = 1 + 3 * clamp01(Math.log(rate / 0.05) / Math.log(160));
    const wave = (x: number, shift: number) =>
      0.5 + 0.4 * depth * Math.sin(2 * Math.PI * (x * cycles + shift));
    curve(g, w, h, (x) => wave(x, offset), p.second, { width: 1.4 });
    curve(g, w, h, (x) => wave(x, 0), p.accent, { fill: p.accentSoft });
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Chorus: the delay sweep of the left and right voices"
        watch={() => Object.values(v).forEach((r) => void r.plain.value)}
      />
      <Controls>
        <Knob id={`${module}chorus.rate`} label="Rate" />
        <Knob id={`${module}chorus.depth`} label="Depth" />
        <Knob id={`${module}chorus.phase`} label="Width" tooltip="Phase between the left and right sweeps" />
      </Controls>
    </>
  );
}

function PhaserPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["phase.rate", "phase.depth"]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p);
    const rate = v["phase.rate"]!.plain.peek();
    const depth = v["phase.depth"]!.plain.peek() / 100;
    const cycles = 1 + 3 * clamp01(Math.log(rate / 0.03) / Math.log(266));
    // Six all-pass stages make three notches; draw where they sweep.
    for (let n = 0; n < 3; n++)
      curve(
        g,
        w,
        h,
        (x) => 0.15 + n * 0.26 + depth * 0.12 * Math.sin(2 * Math.PI * x * cycles),
        n === 1 ? p.accent : p.second,
        { width: n === 1 ? 1.8 : 1.2 },
      );
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Phaser: the notches sweeping over time"
        watch={() => Object.values(v).forEach((r) => void r.plain.value)}
      />
      <Controls>
        <Knob id={`${module}phase.rate`} label="Rate" />
        <Knob id={`${module}phase.depth`} label="Depth" />
      </Controls>
    </>
  );
}

function FilterPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["filter.freq", "filter.q", "filter.range"]);
  const stereo = useMemo(() => toggle(`${module}filter.stereo`), [module]);
  const motion = useMemo(() => ({ left: 0, right: 0 }), []);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p, 3, 4);
    const centre = 200 * Math.pow(8, Math.pow(clamp01(v["filter.freq"]!.plain.peek() / 100), 0.8));
    const q = 1.8 * Math.pow(5.5555558, clamp01(v["filter.q"]!.plain.peek() / 100));
    const range = v["filter.range"]!.plain.peek() / 100;
    const response = (mod: number) => {
      const f0 = centre * Math.pow(2, mod * range * 2.5);
      const x0 = frequencyPosition(f0);
      return (x: number) => {
        const octaves = (x - x0) * Math.log2(1000);
        return 0.3 + 0.6 / (1 + Math.pow(octaves * q * 0.9, 2)) ** 0.5;
      };
    };
    if (stereo.value.peek()) curve(g, w, h, response(motion.right), p.second, { width: 1.3 });
    curve(g, w, h, response(motion.left), p.accent, { fill: p.accentSoft });
    caption(g, "100", (frequencyPosition(100) * w) | 0, h - 12, p, "center");
    caption(g, "1k", (frequencyPosition(1000) * w) | 0, h - 12, p, "center");
    caption(g, "10k", (frequencyPosition(10000) * w) | 0, h - 12, p, "center");
  };
  const painter = followReadout("filterMod", motion, { left: "modL", right: "modR" });
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Filter: the moving response"
        painter={painter}
        watch={() => {
          Object.values(v).forEach((r) => void r.plain.value);
          void stereo.value.value;
        }}
      />
      <Controls>
        <Knob id={`${module}filter.freq`} label="Freq" />
        <Knob id={`${module}filter.q`} label="Resonance" />
        <Knob id={`${module}filter.range`} label="Range" tooltip="How far the filter moves" />
        <Knob id={`${module}filter.time`} label="Time" textFollows={[`${module}filter.sync`]} />
        <div class="controls-span2">
          <Segmented id={`${module}filter.wave`} label="Wave" short={["Tri", "Ramp", "Sq"]} />
        </div>
        <Row>
          <Toggle id={`${module}filter.sync`} label="Sync" tooltip="Follow the host's tempo" />
          <Toggle
            id={`${module}filter.stereo`}
            label="Stereo"
            tooltip="The right side moves against the left"
          />
        </Row>
      </Controls>
    </>
  );
}

interface PitchWave {
  name: string;
  category: string;
  stepped: boolean;
  points: number[];
}

let pitchWaves: Promise<PitchWave[]> | null = null;

/** The pitch waves, as the plug-in samples them; asked once per page. */
function loadPitchWaves(): Promise<PitchWave[]> {
  if (!pitchWaves) {
    pitchWaves = (nativeExists("getPitchWaves") ? callNative("getPitchWaves") : Promise.resolve(null))
      .then((answer) => {
        const waves = (answer as { waves?: unknown } | null)?.waves;
        if (!Array.isArray(waves)) return [];
        return waves.map((w) => {
          const e = w as Record<string, unknown>;
          return {
            name: String(e.name ?? ""),
            category: String(e.category ?? ""),
            stepped: e.stepped === true,
            points: Array.isArray(e.points) ? e.points.map(Number) : [],
          };
        });
      })
      .catch((error: unknown) => {
        showError(error);
        return [];
      });
  }
  return pitchWaves;
}

function waveAt(points: number[], x: number, stepped: boolean): number {
  if (points.length === 0) return 0.5;
  const at = x * points.length - (stepped ? 0 : 0.5);
  const i = Math.max(0, Math.min(points.length - 1, Math.floor(at)));
  if (stepped) return points[i]!;
  const j = Math.min(points.length - 1, i + 1);
  const t = Math.min(1, Math.max(0, at - i));
  return points[i]! * (1 - t) + points[j]! * t;
}

function WaveThumb({ wave, width, height }: { wave: PitchWave; width: number; height: number }) {
  const d = wave.points
    .map((v, i) => {
      const x = ((i + 0.5) / wave.points.length) * width;
      const y = 2 + (1 - v) * (height - 4);
      return `${i === 0 ? "M" : "L"}${x.toFixed(1)} ${y.toFixed(1)}`;
    })
    .join("");
  return (
    <svg width={width} height={height} aria-hidden="true">
      <path d={d} fill="none" stroke="currentColor" stroke-width="1.3" stroke-linejoin="round" />
    </svg>
  );
}

function WavePicker({ module, waves }: { module: string; waves: PitchWave[] }) {
  const relay = useMemo(() => choice(`${module}pitch.wave`), [module]);
  const open = useSignal(false);
  const index = relay.index.value;
  const current = waves[index];
  const categories = [...new Set(waves.map((w) => w.category))];
  return (
    <div class="wave-picker" data-parameter-index={relay.parameterIndex}>
      <button
        type="button"
        class="wave-button"
        aria-haspopup="dialog"
        aria-label={`Pitch wave: ${relay.choices.value[index] ?? ""}`}
        title="Pick the pitch wave"
        onClick={() => (open.value = true)}
      >
        {current && <WaveThumb wave={current} width={26} height={16} />}
        <span class="wave-name">{current?.name ?? relay.choices.value[index] ?? "Wave"}</span>
      </button>
      {open.value && (
        <Popup title="Pitch wave" onClose={() => (open.value = false)}>
          <div class="wave-grid" role="listbox" aria-label="Pitch waves">
            {categories.map((category) => (
              <div class="wave-group" role="group" aria-label={category}>
                <div class="preset-group-title">{category}</div>
                <div class="wave-row">
                  {waves.map((w, i) =>
                    w.category !== category ? null : (
                      <button
                        type="button"
                        role="option"
                        aria-selected={i === index}
                        class={`wave-cell${i === index ? " is-on" : ""}`}
                        title={w.name}
                        aria-label={w.name}
                        onClick={() => {
                          relay.set(i);
                          open.value = false;
                        }}
                      >
                        <WaveThumb wave={w} width={24} height={16} />
                      </button>
                    ),
                  )}
                </div>
              </div>
            ))}
          </div>
        </Popup>
      )}
    </div>
  );
}

function PitchPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["pitch.high", "pitch.low"]);
  const link = useMemo(() => toggle(`${module}pitch.link`), [module]);
  const wave = useMemo(() => choice(`${module}pitch.wave`), [module]);
  const waves = useSignal<PitchWave[]>([]);
  const head = useMemo(() => ({ semitones: 0, phase: 0 }), []);
  useEffect(() => {
    loadPitchWaves().then((w) => (waves.value = w));
  }, []);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p, 8, 4);
    const high = v["pitch.high"]!.plain.peek();
    const low = link.value.peek() ? high : v["pitch.low"]!.plain.peek();
    const top = Math.max(high, low, 0) + 1;
    const bottom = Math.min(high, low, 0) - 1;
    const yOf = (st: number) => (st - bottom) / (top - bottom);
    const shape = waves.peek()[wave.index.peek()];
    // The zero line: no shift.
    g.strokeStyle = p.line;
    g.beginPath();
    const zero = 6 + (1 - yOf(0)) * (h - 12);
    g.moveTo(0, zero);
    g.lineTo(w, zero);
    g.stroke();
    if (shape)
      curve(g, w, h, (x) => yOf(low + waveAt(shape.points, x, shape.stepped) * (high - low)), p.accent, {
        fill: p.accentSoft,
        steps: 192,
      });
    const x = (head.phase - Math.floor(head.phase)) * w;
    g.strokeStyle = p.ink;
    g.globalAlpha = 0.5;
    g.beginPath();
    g.moveTo(x, 0);
    g.lineTo(x, h);
    g.stroke();
    g.globalAlpha = 1;
    g.fillStyle = p.accent;
    g.beginPath();
    g.arc(x, 6 + (1 - Math.min(1, Math.max(0, yOf(head.semitones)))) * (h - 12), 3, 0, 2 * Math.PI);
    g.fill();
    const label = (st: number) => `${st > 0 ? "+" : ""}${st.toFixed(st % 1 ? 2 : 0)} st`;
    const yAt = (st: number) => 6 + (1 - yOf(st)) * (h - 12);
    const place = (y: number) => (y < h / 2 ? y + 3 : y - 13);
    caption(g, label(Math.max(high, low)), w - 5, place(yAt(Math.max(high, low))), p, "right");
    if (high !== low)
      caption(g, label(Math.min(high, low)), w - 5, place(yAt(Math.min(high, low))), p, "right");
    if (high !== 0 && low !== 0) caption(g, "0", 5, place(zero), p);
  };
  const painter = followReadout("pitchMod", head, { semitones: "semitones", phase: "phase" });
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Pitch: the wave between the low and high shift, with the playhead"
        painter={painter}
        watch={() => {
          Object.values(v).forEach((r) => void r.plain.value);
          void link.value.value;
          void wave.index.value;
          void waves.value;
        }}
      />
      <Controls>
        <Knob id={`${module}pitch.high`} label="High" bipolar />
        <Knob id={`${module}pitch.low`} label="Low" bipolar idle={link.value.value} />
        <div class="controls-cell">
          <Toggle id={`${module}pitch.link`} label="Link" tooltip="Low follows high: a fixed shift" />
        </div>
        <div class="controls-wide">
          <WavePicker module={module} waves={waves.value} />
        </div>
        <div class="controls-wide">
          <Stepper id={`${module}pitch.rate`} label="Cycle" tooltip="How long one wave cycle lasts" />
        </div>
      </Controls>
    </>
  );
}

/** In the order of the module's engine choice. */
export const modulationEngines: EngineDef[] = [
  { prefix: "tape.", Panel: TapePanel },
  { prefix: "trem.", Panel: TremoloPanel },
  { prefix: "chorus.", Panel: ChorusPanel },
  { prefix: "phase.", Panel: PhaserPanel },
  { prefix: "filter.", Panel: FilterPanel },
  { prefix: "pitch.", Panel: PitchPanel },
];
