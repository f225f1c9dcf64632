/** Where the steps, degrees and values of the lanes sit on their canvases: one column grid for all lanes. */
import { laneRange, scaleIntervals, stepCount, type Pattern, type Song, type ValueKey } from "../song/model";

export const canvasWidth = 717;
/** The left margin of every lane's canvas, for note names and value marks, so that the columns line up. */
export const gutter = 32;
/** The strip at the foot of each lane where the steps that the generators leave alone are painted. */
export const lockStrip = 7;
export const valueLaneHeight = 46;
export const laneGap = 4;
export const lanesHeight = 532;

/** The steps in view: the longest shown lane, rounded up to whole bars of sixteen. */
export function viewSteps(song: Song, pattern: Pattern): number {
  let longest = 1;
  for (let l = 0; l < pattern.lengths.length; l++)
    if (song.shown[l]) longest = Math.max(longest, pattern.lengths[l]!);
  return Math.min(stepCount, Math.max(16, Math.ceil(longest / 16) * 16));
}

export function stepWidth(steps: number): number {
  return (canvasWidth - gutter) / steps;
}

export function stepAt(x: number, steps: number): number {
  return Math.min(steps - 1, Math.max(0, Math.floor((x - gutter) / stepWidth(steps))));
}

export function stepLeft(step: number, steps: number): number {
  return gutter + step * stepWidth(steps);
}

/** The degrees in view: two octaves of the scale, and more when the pattern holds higher notes. */
export function degreeRows(song: Song, pattern: Pattern): number {
  const n = scaleIntervals(song.scale).length;
  let top = Math.min(24, 2 * n);
  for (let s = 0; s < stepCount; s++) if (pattern.on[s]) top = Math.max(top, pattern.degree[s]!);
  return Math.min(24, top) + 1;
}

export function noteGridHeight(shownValueLanes: number): number {
  return lanesHeight - shownValueLanes * (valueLaneHeight + laneGap);
}

/** A lane value's place from the top of the value area (0) to its foot (1). */
export function valueToY(key: ValueKey, value: number): number {
  const { low, high } = laneRange[key];
  return 1 - (value - low) / (high - low);
}
