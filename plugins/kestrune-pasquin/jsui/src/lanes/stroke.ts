/**
 * Painting with the pointer: a stroke writes every step it crosses, also between two pointer events, and with
 * Shift it is a straight line from where it began. The whole stroke is one edit, so one undo step.
 */
import { copySong, repetitions, type Song, type ValueKey } from "../song/model";
import { beginEdit, editChanged, editedSlot, finishEdit, shownSong } from "../song/store";
import { stepAt } from "./geometry";

/** A point of a stroke: its step and its height in the lane, 0 at the top and 1 at the foot. */
export interface StrokePoint {
  step: number;
  y: number;
}

export type Paint = (song: Song, step: number, y: number) => void;

interface Stroke {
  pointer: number;
  base: Song;
  start: StrokePoint;
  last: StrokePoint;
  paint: Paint;
}

/** Every step from a to b with the height in between, a's step first. */
export function between(a: StrokePoint, b: StrokePoint): StrokePoint[] {
  const count = Math.abs(b.step - a.step);
  if (count === 0) return [b];
  const out: StrokePoint[] = [];
  for (let i = 0; i <= count; i++) {
    const t = i / count;
    out.push({ step: a.step + Math.sign(b.step - a.step) * i, y: a.y + (b.y - a.y) * t });
  }
  return out;
}

let stroke: Stroke | null = null;

export const stroking = () => stroke !== null;

export function pointOf(e: PointerEvent, steps: number, top: number, height: number): StrokePoint {
  const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
  // The stage is scaled as a whole: pointer offsets are in screen pixels, the lanes in design pixels.
  const scale = box.width / (e.currentTarget as HTMLElement).offsetWidth || 1;
  const x = (e.clientX - box.left) / scale;
  const y = (e.clientY - box.top) / scale;
  return { step: stepAt(x, steps), y: (y - top) / height };
}

export interface StrokeArea {
  steps: number;
  /** The painted area's top and height in the canvas, in design pixels. */
  top: number;
  height: number;
  /**
   * Chooses what the stroke does from its first point (draw or erase, on or off). The secondary button always
   * clears: it erases notes, puts values back to their defaults and frees locked steps.
   */
  begin: (song: Song, point: StrokePoint, clearing: boolean) => Paint;
}

export function strokeHandlers(area: () => StrokeArea) {
  const onPointerDown = (e: PointerEvent) => {
    if ((e.button !== 0 && e.button !== 2) || stroke) return;
    const a = area();
    const point = pointOf(e, a.steps, a.top, a.height);
    (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
    e.preventDefault();
    const working = beginEdit();
    const paint = a.begin(working, point, e.button === 2);
    stroke = { pointer: e.pointerId, base: copySong(working), start: point, last: point, paint };
    paint(working, point.step, point.y);
    editChanged();
  };
  const onPointerMove = (e: PointerEvent) => {
    const s = stroke;
    if (!s || s.pointer !== e.pointerId) return;
    const a = area();
    const point = pointOf(e, a.steps, a.top, a.height);
    const working = shownSong();
    if (e.shiftKey) {
      // A line: the song as the stroke found it, then every step from the start to here.
      Object.assign(working, copySong(s.base));
      for (const p of between(s.start, point)) s.paint(working, p.step, p.y);
    } else for (const p of between(s.last, point)) s.paint(working, p.step, p.y);
    s.last = point;
    editChanged();
  };
  const onPointerUp = (e: PointerEvent) => {
    const s = stroke;
    if (!s || s.pointer !== e.pointerId) return;
    stroke = null;
    finishEdit();
  };
  return {
    onPointerDown,
    onPointerMove,
    onPointerUp,
    onPointerCancel: onPointerUp,
    onLostPointerCapture: onPointerUp,
  };
}

/** The pattern under edit in a song. */
export const patternOf = (song: Song) => song.patterns[editedSlot.peek()]!;

/** Writes a step of a value lane and every repetition of it beyond the lane's length. */
export function writeValue(song: Song, laneIndex: number, key: ValueKey, step: number, value: number): void {
  const p = patternOf(song);
  for (const s of repetitions(step, p.lengths[laneIndex]!)) p[key][s] = value;
}

/** Locks or frees a step of a lane, with its repetitions. */
export function writeLock(song: Song, laneIndex: number, step: number, locked: boolean): void {
  const p = patternOf(song);
  for (const s of repetitions(step, p.lengths[laneIndex]!)) p.stepLocked[laneIndex]![s] = locked;
}
