/** The pictures of the note grid and the value lanes. */
import { palette } from "@kestrune/jsui/displays/Canvas";
import {
  laneKeys,
  laneRange,
  noteName,
  scaleIntervals,
  stepForDirection,
  type Pattern,
  type Song,
  type ValueKey,
} from "../song/model";
import { gutter, lockStrip, stepLeft, stepWidth, valueToY } from "./geometry";

export type Colours = ReturnType<typeof palette>;

export interface LanePicture {
  song: Song;
  pattern: Pattern;
  laneIndex: number;
  steps: number;
  colour: string;
  /** The step the lane plays now, or -1. */
  playing: number;
  /** Steps lit by the last mutation, and how bright (0..1). */
  flashSteps: number[];
  flashLevel: number;
  transpose: number;
}

/** A rounded rectangle where the canvas draws them (older WebKit does not), else a plain one. */
function roundedRect(
  g: CanvasRenderingContext2D,
  x: number,
  y: number,
  w: number,
  h: number,
  r: number,
): void {
  if (typeof g.roundRect === "function") g.roundRect(x, y, w, h, r);
  else g.rect(x, y, w, h);
}

/** The step that a lane of a pattern plays at a step counter. */
export function playingStep(counter: number, length: number, direction: number): number {
  return counter < 0 ? -1 : stepForDirection(counter, length, direction);
}

function columns(g: CanvasRenderingContext2D, p: LanePicture, c: Colours, top: number, bottom: number): void {
  const w = stepWidth(p.steps);
  const length = p.pattern.lengths[p.laneIndex]!;
  g.lineWidth = 1;
  for (let s = 0; s <= p.steps; s++) {
    const x = Math.round(stepLeft(s, p.steps)) + 0.5;
    g.strokeStyle = s % 16 === 0 ? c.line : s % 4 === 0 ? c.grid : c.grid;
    g.globalAlpha = s % 4 === 0 ? 1 : 0.45;
    g.beginPath();
    g.moveTo(x, top);
    g.lineTo(x, bottom);
    g.stroke();
  }
  g.globalAlpha = 1;
  if (p.playing >= 0) {
    g.fillStyle = c.accentSoft;
    g.fillRect(stepLeft(p.playing, p.steps), top, w, bottom - top);
  }
  if (p.flashLevel > 0)
    for (const s of p.flashSteps) {
      const at = s % Math.max(1, length);
      g.fillStyle = p.colour;
      g.globalAlpha = 0.35 * p.flashLevel;
      g.fillRect(stepLeft(at, p.steps), top, w, bottom - top);
    }
  g.globalAlpha = 1;
}

/** Steps beyond the lane's length repeat its first steps: shown behind a veil. */
function beyondLength(g: CanvasRenderingContext2D, p: LanePicture, c: Colours, height: number): void {
  const length = p.pattern.lengths[p.laneIndex]!;
  if (length >= p.steps) return;
  const x = stepLeft(length, p.steps);
  g.fillStyle = c.panel;
  g.globalAlpha = 0.6;
  g.fillRect(x, 0, stepLeft(p.steps, p.steps) - x, height);
  g.globalAlpha = 1;
  g.fillStyle = p.colour;
  g.fillRect(Math.round(x) - 1, 0, 2, height);
}

function locks(g: CanvasRenderingContext2D, p: LanePicture, c: Colours, height: number): void {
  const w = stepWidth(p.steps);
  const y = height - lockStrip;
  g.fillStyle = c.level;
  g.fillRect(gutter, y, stepLeft(p.steps, p.steps) - gutter, lockStrip);
  const row = p.pattern.stepLocked[p.laneIndex]!;
  g.fillStyle = c.ink;
  for (let s = 0; s < p.steps; s++)
    if (row[s]) g.fillRect(stepLeft(s, p.steps) + 1.5, y + 2, w - 3, lockStrip - 4);
}

function gutterText(g: CanvasRenderingContext2D, text: string, y: number, c: Colours, strong = false): void {
  g.font = `${strong ? 650 : 500} 9px Inter, system-ui, sans-serif`;
  g.fillStyle = strong ? c.ink : c.text;
  g.textAlign = "right";
  g.textBaseline = "middle";
  g.fillText(text, gutter - 5, y);
}

/** Where the pointer would paint: the step and its height in the lane (0 top, 1 foot), or null. */
export type Hover = { step: number; y: number } | null;

export function drawNoteGrid(
  g: CanvasRenderingContext2D,
  width: number,
  height: number,
  p: LanePicture,
  rows: number,
  hover: Hover,
) {
  const c = palette();
  const intervals = scaleIntervals(p.song.scale);
  const n = intervals.length;
  const areaHeight = height - lockStrip - 1;
  const rowHeight = areaHeight / rows;
  const w = stepWidth(p.steps);
  // Rows: the roots stand out, the gutter names every degree's note.
  for (let d = 0; d < rows; d++) {
    const y = (rows - 1 - d) * rowHeight;
    if (d % n === 0) {
      g.fillStyle = c.level;
      g.fillRect(gutter, y, width - gutter, rowHeight);
    }
    if (rowHeight >= 9 || d % n === 0)
      gutterText(g, noteName(p.song.scale, intervals, d, p.transpose), y + rowHeight / 2, c, d % n === 0);
  }
  g.strokeStyle = c.grid;
  g.beginPath();
  for (let d = 1; d < rows; d++) {
    const y = Math.round(d * rowHeight) + 0.5;
    g.moveTo(gutter, y);
    g.lineTo(width, y);
  }
  g.stroke();
  columns(g, p, c, 0, areaHeight);
  const length = Math.max(1, p.pattern.lengths[0]!);
  for (let s = 0; s < p.steps; s++) {
    const i = s % length;
    if (!p.pattern.on[i]) continue;
    const d = Math.min(rows - 1, p.pattern.degree[i]!);
    const y = (rows - 1 - d) * rowHeight;
    const gate = Math.max(0.25, Math.min(1, p.pattern.length[s % Math.max(1, p.pattern.lengths[2]!)]! * 1.6));
    // Louder notes are brighter; the repetitions beyond the lane's length stay behind the veil.
    const velocity = p.pattern.velocity[s % Math.max(1, p.pattern.lengths[1]!)]!;
    g.globalAlpha = (s < length ? 1 : 0.4) * (0.5 + 0.5 * velocity);
    g.fillStyle = p.colour;
    g.beginPath();
    roundedRect(
      g,
      stepLeft(s, p.steps) + 1.5,
      y + 1.5,
      Math.max(3, (w - 3) * gate),
      Math.max(3, rowHeight - 3),
      2.5,
    );
    g.fill();
  }
  g.globalAlpha = 1;
  beyondLength(g, p, c, areaHeight);
  if (hover) {
    const d = Math.min(rows - 1, Math.max(0, Math.floor((1 - hover.y) * rows)));
    const y = (rows - 1 - d) * rowHeight;
    const x = stepLeft(hover.step, p.steps);
    g.strokeStyle = p.colour;
    g.lineWidth = 1.5;
    g.beginPath();
    roundedRect(g, x + 1.5, y + 1.5, w - 3, Math.max(3, rowHeight - 3), 2.5);
    g.stroke();
    g.font = "600 9px Inter, system-ui, sans-serif";
    g.fillStyle = c.ink;
    g.textBaseline = "middle";
    const right = x + w + 40 > width;
    g.textAlign = right ? "right" : "left";
    g.fillText(
      noteName(p.song.scale, intervals, d, p.transpose),
      right ? x - 4 : x + w + 4,
      y + rowHeight / 2,
    );
  }
  locks(g, p, c, height);
}

/** The played value of a unit lane with its lift, as the plug-in hands it to the engine. */
function lifted(values: number[], lift: number, length: number): (v: number) => number {
  if (lift === 0) return (v) => v;
  if (lift >= 1) return () => 1;
  if (lift <= -1) return () => 0;
  let lo = 1;
  let hi = 0;
  for (let s = 0; s < Math.max(1, length); s++) {
    lo = Math.min(lo, values[s]!);
    hi = Math.max(hi, values[s]!);
  }
  const offset = lift > 0 ? lift * (1 - lo) : lift * hi;
  return (v) => Math.min(1, Math.max(0, v + offset));
}

const marks: Record<ValueKey, [string, string]> = {
  velocity: ["127", "0"],
  length: ["full", "0"],
  chance: ["100%", "0"],
  octave: ["+2", "−2"],
  ratchet: ["×4", "×1"],
  cc1: ["127", "0"],
  cc2: ["127", "0"],
};

export function drawValueLane(
  g: CanvasRenderingContext2D,
  height: number,
  p: LanePicture,
  gate: boolean,
  hover: Hover,
) {
  const c = palette();
  const key = laneKeys[p.laneIndex] as ValueKey;
  const range = laneRange[key];
  const top = 4;
  const areaHeight = height - lockStrip - top - 3;
  const yOf = (v: number) => top + valueToY(key, v) * areaHeight;
  columns(g, p, c, 0, height - lockStrip);
  const [high, low] = gate ? ["on", "off"] : marks[key];
  gutterText(g, high, top + 4, c);
  gutterText(g, low, top + areaHeight - 3, c);
  const w = stepWidth(p.steps);
  const length = Math.max(1, p.pattern.lengths[p.laneIndex]!);
  const values = p.pattern[key];
  const base = key === "octave" ? 0 : range.low;
  const baseY = yOf(base);
  g.fillStyle = p.colour;
  for (let s = 0; s < p.steps; s++) {
    const v = values[s % length]!;
    g.globalAlpha = s < length ? 1 : 0.4;
    const x = stepLeft(s, p.steps) + 1.5;
    if (gate) {
      g.globalAlpha *= v >= 0.5 ? 1 : 0.18;
      g.beginPath();
      roundedRect(g, x, top, w - 3, areaHeight, 2.5);
      g.fill();
      continue;
    }
    const y = yOf(v);
    const y0 = Math.min(y, baseY);
    const barHeight = Math.max(2, Math.abs(baseY - y));
    g.globalAlpha *= 0.35;
    g.fillRect(x, y0, w - 3, barHeight);
    g.globalAlpha = s < length ? 1 : 0.4;
    g.fillRect(x, y - 1, w - 3, 2.5);
  }
  g.globalAlpha = 1;
  const lift = p.pattern.lift[p.laneIndex]!;
  if (lift !== 0 && !range.whole && !gate) {
    const play = lifted(values, lift, length);
    g.strokeStyle = c.ink;
    g.globalAlpha = 0.7;
    g.setLineDash([2, 2]);
    g.beginPath();
    for (let s = 0; s < Math.min(p.steps, length); s++) {
      const y = Math.round(yOf(play(values[s]!))) + 0.5;
      g.moveTo(stepLeft(s, p.steps) + 1.5, y);
      g.lineTo(stepLeft(s + 1, p.steps) - 1.5, y);
    }
    g.stroke();
    g.setLineDash([]);
    g.globalAlpha = 1;
  }
  beyondLength(g, p, c, height - lockStrip);
  if (hover && !gate) {
    const v = Math.min(1, Math.max(0, hover.y));
    const snapped = range.whole
      ? Math.round((1 - v) * (range.high - range.low)) / (range.high - range.low)
      : 1 - v;
    const y = top + (1 - snapped) * areaHeight;
    g.fillStyle = c.ink;
    g.fillRect(stepLeft(hover.step, p.steps) + 1.5, y - 1, w - 3, 2);
  }
  locks(g, p, c, height);
}
