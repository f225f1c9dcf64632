/** The distortion family's engine panels: ring mod, crasher, rust, drive and the compressor. */
import { useMemo } from "preact/hooks";
import { onEvent } from "../bridge/backend";
import { choice, slider } from "../bridge/relays";
import { Segmented } from "../controls/Choice";
import { Knob } from "../controls/Knob";
import { Toggle } from "../controls/Toggle";
import { Canvas, palette, type Painter } from "../displays/Canvas";
import { caption, clamp01, grid, type Palette } from "../displays/draw";
import {
  Controls,
  pictureHeight,
  pictureWidth,
  Row,
  usePlain,
  type EngineDef,
  type EnginePanelProps,
} from "./EngineStrip";

/** Draws output against input, both -1..1, with the unity line beneath. */
function transfer(g: CanvasRenderingContext2D, w: number, h: number, p: Palette, f: (x: number) => number) {
  grid(g, w, h, p, 4, 4);
  const m = 6;
  const sx = (x: number) => m + ((x + 1) / 2) * (w - 2 * m);
  const sy = (y: number) => h / 2 - Math.max(-1, Math.min(1, y)) * (h / 2 - m);
  g.strokeStyle = p.line;
  g.setLineDash([2, 3]);
  g.beginPath();
  g.moveTo(sx(-1), sy(-1));
  g.lineTo(sx(1), sy(1));
  g.stroke();
  g.setLineDash([]);
  g.beginPath();
  const steps = 240;
  for (let i = 0; i <= steps; i++) {
    const x = -1 + (2 * i) / steps;
    const px = sx(x);
    const py = sy(f(x));
    if (i === 0) g.moveTo(px, py);
    else g.lineTo(px, py);
  }
  g.strokeStyle = p.accent;
  g.lineWidth = 1.8;
  g.lineJoin = "round";
  g.stroke();
  caption(g, "out", 6, 5, p);
  caption(g, "in", w - 6, h - 14, p, "right");
}

function RingPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["ring.freq", "ring.tweak", "ring.rect"]);
  const mode = useMemo(() => choice(`${module}ring.mode`), [module]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p, 8, 4);
    const carrierCycles = 2 + 30 * Math.pow(clamp01(v["ring.freq"]!.plain.peek() / 100), 1.4);
    const tweak = v["ring.tweak"]!.plain.peek() / 100;
    const rect = v["ring.rect"]!.plain.peek() / 100;
    const octave = mode.index.peek() === 1;
    const m = 6;
    g.beginPath();
    for (let i = 0; i <= w; i++) {
      const t = i / w;
      const input = Math.sin(2 * Math.PI * 2 * t);
      let carrier = Math.sin(2 * Math.PI * carrierCycles * t * (1 + tweak * 0.3 * Math.sin(2 * Math.PI * t)));
      if (octave) carrier = Math.abs(carrier) * 2 - 1;
      carrier =
        rect >= 0
          ? carrier * (1 - rect) + Math.abs(carrier) * rect
          : carrier * (1 + rect) - Math.abs(carrier) * rect;
      const y = h / 2 - input * carrier * (h / 2 - m);
      if (i === 0) g.moveTo(i, y);
      else g.lineTo(i, y);
    }
    g.strokeStyle = p.accent;
    g.lineWidth = 1.3;
    g.stroke();
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Ring mod: the input times the carrier"
        watch={() => {
          Object.values(v).forEach((r) => void r.plain.value);
          void mode.index.value;
        }}
      />
      <Controls>
        <Knob id={`${module}ring.freq`} label="Freq" />
        <Knob id={`${module}ring.tweak`} label="Tweak" tooltip="Wobbles the carrier" />
        <Knob id={`${module}ring.lp`} label="High cut" />
        <Knob id={`${module}ring.rect`} label="Rectify" bipolar />
        <div class="controls-wide">
          <Segmented id={`${module}ring.mode`} label="Mode" />
        </div>
      </Controls>
    </>
  );
}

function CrasherPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["crush.bits"]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const depth = 16 - 12 * Math.pow(clamp01(v["crush.bits"]!.plain.peek() / 100), 0.7);
    // Drawn coarser than it is, so that the steps show at every depth: 4 bits give two steps a side.
    const levels = Math.max(2, Math.pow(2, (depth - 2) / 2));
    transfer(g, w, h, p, (x) => Math.round(x * levels) / levels);
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Crasher: the stepped transfer curve"
        watch={() => Object.values(v).forEach((r) => void r.plain.value)}
      />
      <Controls>
        <Knob id={`${module}crush.bits`} label="Bits" />
        <Knob id={`${module}crush.rate`} label="Rate" tooltip="Sample-rate reduction" />
        <Knob id={`${module}crush.lp`} label="Filter" />
        <Knob id={`${module}crush.jitter`} label="Jitter" tooltip="Unsteady sample clock" />
      </Controls>
    </>
  );
}

function RustPanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["rust.grind"]);
  const mode = useMemo(() => choice(`${module}rust.mode`), [module]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const grind = clamp01(v["rust.grind"]!.plain.peek() / 100);
    const contact = mode.index.peek() === 1;
    const k = 1 + grind * 6;
    transfer(g, w, h, p, (x) => {
      const base = Math.tanh(k * x) / Math.tanh(k);
      const rough = grind * 0.18 * Math.sin(41 * x) * Math.sin(13 * x + 1);
      const gap = contact && Math.abs(x) < grind * 0.25 ? 0 : 1;
      return (base + rough) * gap;
    });
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Rust: the gritty transfer curve"
        watch={() => {
          void v["rust.grind"]!.plain.value;
          void mode.index.value;
        }}
      />
      <Controls>
        <Knob id={`${module}rust.grind`} label="Grind" size="l" />
        <div class="controls-wide">
          <Segmented id={`${module}rust.mode`} label="Mode" />
        </div>
      </Controls>
    </>
  );
}

function DrivePanel({ module }: EnginePanelProps) {
  const v = usePlain(module, ["amp.drive", "amp.mids", "amp.tone"]);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const drive = clamp01(v["amp.drive"]!.plain.peek() / 100);
    const mids = clamp01(v["amp.mids"]!.plain.peek() / 100);
    const k = 1 + drive * 12;
    transfer(g, w, h, p, (x) => {
      const bias = mids * 0.25;
      return (Math.tanh(k * (x + bias)) - Math.tanh(k * bias)) / Math.tanh(k);
    });
  };
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Drive: the transfer curve"
        watch={() => Object.values(v).forEach((r) => void r.plain.value)}
      />
      <Controls>
        <Knob id={`${module}amp.drive`} label="Gain" />
        <Knob id={`${module}amp.mids`} label="Mids" />
        <Knob id={`${module}amp.bit`} label="Bit" tooltip="A touch of sample-rate grit" />
        <Knob id={`${module}amp.tone`} label="Tone" bipolar />
      </Controls>
    </>
  );
}

const scopeEntries = 190;
const floorDb = -48;
const reductionRangeDb = 24;

/** The compressor's input, output and gain change scrolling by, with the threshold. */
function CompPanel({ module }: EnginePanelProps) {
  const history = useMemo(
    () => ({
      input: new Float32Array(scopeEntries),
      output: new Float32Array(scopeEntries),
      gain: new Float32Array(scopeEntries),
      write: 0,
      filled: 0,
      thr: Number.NaN,
    }),
    [],
  );
  const sensitivity = useMemo(() => slider(`${module}cmp.sensitivity`), [module]);
  const yOfDb = (db: number, h: number) => 3 + (Math.max(floorDb, Math.min(0, db)) / floorDb) * (h - 6);
  const db = (linear: number) => (linear > 1e-6 ? 20 * Math.log10(linear) : floorDb);
  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p, 8, 4);
    const n = scopeEntries;
    const first = n - history.filled;
    const x = (i: number) => (i / (n - 1)) * w;
    const at = (arr: Float32Array, i: number) => arr[(history.write + i) % n]!;
    if (history.filled > 1) {
      // The input level as a soft area, the output as a line over it.
      g.beginPath();
      g.moveTo(x(first), h);
      for (let i = first; i < n; i++) g.lineTo(x(i), yOfDb(db(at(history.input, i)), h));
      g.lineTo(w, h);
      g.closePath();
      g.fillStyle = p.level;
      g.fill();
      g.beginPath();
      for (let i = first; i < n; i++) {
        const y = yOfDb(db(at(history.output, i)), h);
        if (i === first) g.moveTo(x(i), y);
        else g.lineTo(x(i), y);
      }
      g.strokeStyle = p.second;
      g.lineWidth = 1.2;
      g.stroke();
      // The gain change hangs from the top edge.
      g.beginPath();
      g.moveTo(x(first), 0);
      for (let i = first; i < n; i++)
        g.lineTo(x(i), (Math.min(reductionRangeDb, -at(history.gain, i)) / reductionRangeDb) * h);
      g.lineTo(w, 0);
      g.closePath();
      g.fillStyle = p.accentSoft;
      g.fill();
      g.beginPath();
      for (let i = first; i < n; i++) {
        const y = (Math.min(reductionRangeDb, -at(history.gain, i)) / reductionRangeDb) * h;
        if (i === first) g.moveTo(x(i), y);
        else g.lineTo(x(i), y);
      }
      g.strokeStyle = p.accent;
      g.lineWidth = 1.6;
      g.stroke();
    }
    const thr = Number.isNaN(history.thr) ? -sensitivity.plain.peek() : history.thr;
    const ty = Math.round(yOfDb(thr, h)) + 0.5;
    g.strokeStyle = p.ink;
    g.globalAlpha = 0.6;
    g.setLineDash([4, 3]);
    g.beginPath();
    g.moveTo(0, ty);
    g.lineTo(w, ty);
    g.stroke();
    g.setLineDash([]);
    g.globalAlpha = 1;
    caption(g, "threshold", 5, ty < h - 16 ? ty + 3 : ty - 13, p);
    if (history.filled === 0)
      caption(g, "play something to see the compressor work", w / 2, h / 2 - 5, p, "center");
  };
  const painter = (paint: Painter) =>
    onEvent("compMeter", (payload) => {
      const m = payload as { pts?: unknown; thr?: unknown } | null;
      if (!m || !Array.isArray(m.pts)) return;
      const pts = m.pts as unknown[];
      for (let i = 0; i + 2 < pts.length; i += 3) {
        history.input[history.write] = Number(pts[i]) || 0;
        history.output[history.write] = Number(pts[i + 1]) || 0;
        history.gain[history.write] = Number(pts[i + 2]) || 0;
        history.write = (history.write + 1) % scopeEntries;
        history.filled = Math.min(scopeEntries, history.filled + 1);
      }
      if (typeof m.thr === "number") history.thr = m.thr;
      if (pts.length >= 3) paint.invalidate();
    });
  return (
    <>
      <Canvas
        width={pictureWidth}
        height={pictureHeight}
        draw={draw}
        label="Compressor: input, output and gain change over time, with the threshold"
        painter={painter}
        watch={() => void sensitivity.plain.value}
      />
      <Controls>
        <Knob id={`${module}cmp.sensitivity`} label="Sensitivity" />
        <Knob id={`${module}cmp.ratio`} label="Ratio" />
        <Knob id={`${module}cmp.gain`} label="Makeup" bipolar />
        <Knob id={`${module}cmp.attack`} label="Attack" />
        <Knob id={`${module}cmp.release`} label="Release" />
        <div class="controls-cell" />
        <Row>
          <Toggle
            id={`${module}cmp.scfilter`}
            label="SC filter"
            tooltip="Keep the lows from driving the compressor"
          />
          <Toggle id={`${module}cmp.automakeup`} label="Auto makeup" />
        </Row>
      </Controls>
    </>
  );
}

export const glitchenEngines: EngineDef[] = [
  { prefix: "ring.", Panel: RingPanel },
  { prefix: "crush.", Panel: CrasherPanel },
  { prefix: "rust.", Panel: RustPanel },
  { prefix: "amp.", Panel: DrivePanel },
  { prefix: "cmp.", Panel: CompPanel },
];
