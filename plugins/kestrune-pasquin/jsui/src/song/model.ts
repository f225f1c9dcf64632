/** The song as the page edits it: the plug-in's song object, read defensively, and the rules the page shares with it. */

export const stepCount = 64;
export const laneCount = 8;
export const patternCount = 8;

export const laneNames = ["Notes", "Velocity", "Length", "Chance", "Octave", "Ratchet", "CC 1", "CC 2"];
/** The pattern field that holds each value lane's steps. */
export const laneKeys = ["", "velocity", "length", "chance", "octave", "ratchet", "cc1", "cc2"] as const;
export type ValueKey = Exclude<(typeof laneKeys)[number], "">;

/** Range and default of each value lane; whole numbers for octave and ratchet. */
export const laneRange: Record<ValueKey, { low: number; high: number; initial: number; whole: boolean }> = {
  velocity: { low: 0, high: 1, initial: 0.75, whole: false },
  length: { low: 0, high: 1, initial: 0.5, whole: false },
  chance: { low: 0, high: 1, initial: 1, whole: false },
  octave: { low: -2, high: 2, initial: 0, whole: true },
  ratchet: { low: 1, high: 4, initial: 1, whole: true },
  cc1: { low: 0, high: 1, initial: 0.5, whole: false },
  cc2: { low: 0, high: 1, initial: 0.5, whole: false },
};

export const highestDegree = 24;

export interface Pattern {
  on: boolean[];
  degree: number[];
  velocity: number[];
  length: number[];
  chance: number[];
  octave: number[];
  ratchet: number[];
  cc1: number[];
  cc2: number[];
  lengths: number[];
  lift: number[];
  laneLocked: boolean[];
  stepLocked: boolean[][];
}

export interface Scale {
  name: string;
  root: number;
  /** Weight of each interval above the root, 0..16; 0 leaves the interval out. */
  weight: number[];
}

export interface Song {
  scale: Scale;
  shown: boolean[];
  order: number[];
  linked: boolean;
  chanceGate: boolean;
  patterns: Pattern[];
}

const clamp = (x: number, low: number, high: number) => Math.min(high, Math.max(low, x));
const filled = <T>(count: number, value: T): T[] => Array.from({ length: count }, () => value);
const numberOr = (x: unknown, fallback: number) =>
  typeof x === "number" && Number.isFinite(x) ? x : fallback;

export function emptyPattern(): Pattern {
  return {
    on: filled(stepCount, false),
    degree: filled(stepCount, 0),
    velocity: filled(stepCount, 0.75),
    length: filled(stepCount, 0.5),
    chance: filled(stepCount, 1),
    octave: filled(stepCount, 0),
    ratchet: filled(stepCount, 1),
    cc1: filled(stepCount, 0.5),
    cc2: filled(stepCount, 0.5),
    lengths: filled(laneCount, 16),
    lift: filled(laneCount, 0),
    laneLocked: filled(laneCount, false),
    stepLocked: Array.from({ length: laneCount }, () => filled(stepCount, false)),
  };
}

export const defaultOrder = [3, 0, 4, 1, 2, 5, 6, 7];

export function defaultSong(): Song {
  const patterns = Array.from({ length: patternCount }, emptyPattern);
  for (let s = 0; s < stepCount; s += 4) patterns[0]!.on[s] = true;
  return {
    scale: { name: "Minor", root: 0, weight: [3, 0, 1, 1.5, 0, 1, 0, 2, 1, 0, 1, 0] },
    shown: [true, true, true, true, true, false, false, false],
    order: [...defaultOrder],
    linked: false,
    chanceGate: false,
    patterns,
  };
}

function readList<T>(x: unknown, into: T[], read: (element: unknown, old: T) => T): T[] {
  if (!Array.isArray(x)) return into;
  return into.map((old, i) => (i < x.length ? read(x[i], old) : old));
}

const readFlag = (x: unknown, old: boolean) => (x === undefined ? old : Boolean(x));
const readWhole = (low: number, high: number) => (x: unknown, old: number) =>
  clamp(Math.round(numberOr(x, old)), low, high);
const readUnit = (x: unknown, old: number) => clamp(numberOr(x, old), 0, 1);

function readPattern(x: unknown): Pattern {
  const p = emptyPattern();
  if (!x || typeof x !== "object") return p;
  const o = x as Record<string, unknown>;
  p.on = readList(o.on, p.on, readFlag);
  p.degree = readList(o.degree, p.degree, readWhole(0, highestDegree));
  for (const key of ["velocity", "length", "chance", "cc1", "cc2"] as const)
    p[key] = readList(o[key], p[key], readUnit);
  p.octave = readList(o.octave, p.octave, readWhole(-2, 2));
  p.ratchet = readList(o.ratchet, p.ratchet, readWhole(1, 4));
  p.lengths = readList(o.lengths, p.lengths, readWhole(1, stepCount));
  p.lift = readList(o.lift, p.lift, (e, old) => clamp(numberOr(e, old), -1, 1));
  p.laneLocked = readList(o.laneLocked, p.laneLocked, readFlag);
  p.stepLocked = readList(o.stepLocked, p.stepLocked, (row, old) =>
    Array.isArray(row) ? readList(row, old, readFlag) : old,
  );
  return p;
}

/** Reads the song text that the plug-in sends; answers null when it is no song object. */
export function readSong(text: unknown): Song | null {
  let x: unknown;
  try {
    x = typeof text === "string" ? JSON.parse(text) : text;
  } catch {
    return null;
  }
  if (!x || typeof x !== "object" || Array.isArray(x)) return null;
  const o = x as Record<string, unknown>;
  const song = defaultSong();
  if (Array.isArray(o.patterns))
    o.patterns.slice(0, patternCount).forEach((p, i) => (song.patterns[i] = readPattern(p)));
  const scale = (o.scale && typeof o.scale === "object" ? o.scale : {}) as Record<string, unknown>;
  const weight = readList(scale.weight, song.scale.weight, (e) => clamp(numberOr(e, 0), 0, 16));
  if (weight[0]! <= 0) weight[0] = 1;
  if (weight.filter((w) => w > 0).length >= 2) song.scale.weight = weight;
  const root = Math.round(numberOr(scale.root, 0));
  song.scale.root = ((root % 12) + 12) % 12;
  song.scale.name = typeof scale.name === "string" && scale.name ? scale.name.slice(0, 40) : "Custom";
  song.shown = readList(o.shown, song.shown, readFlag);
  song.shown[0] = true;
  if (
    Array.isArray(o.order) &&
    o.order.length === laneCount &&
    new Set(o.order.map((e) => Math.round(numberOr(e, -1))).filter((e) => e >= 0 && e < laneCount)).size ===
      laneCount
  )
    song.order = o.order.map((e) => Math.round(e as number));
  song.linked = o.linked === true;
  song.chanceGate =
    typeof o.chanceGate === "boolean"
      ? o.chanceGate
      : song.patterns.every((p) => p.chance.every((c) => c === 0 || c === 1));
  return song;
}

/** The song text for the plug-in: values rounded as the plug-in writes them, so that a round trip changes nothing. */
export function writeSong(song: Song): string {
  const three = (x: number) => Math.round(x * 1000) / 1000;
  return JSON.stringify({
    scale: {
      name: song.scale.name,
      root: song.scale.root,
      weight: song.scale.weight,
    },
    shown: song.shown,
    order: song.order,
    linked: song.linked,
    chanceGate: song.chanceGate,
    patterns: song.patterns.map((p) => ({
      ...p,
      velocity: p.velocity.map(three),
      length: p.length.map(three),
      chance: p.chance.map(three),
      cc1: p.cc1.map(three),
      cc2: p.cc2.map(three),
      lift: p.lift.map(three),
    })),
  });
}

/** A deep copy: the song is plain data. */
export function copySong(song: Song): Song {
  return JSON.parse(JSON.stringify(song)) as Song;
}

/** The intervals of the scale, ascending: those with a weight above 0 (the root always). */
export function scaleIntervals(scale: Scale): number[] {
  const list: number[] = [];
  scale.weight.forEach((w, i) => {
    if (i === 0 || w > 0) list.push(i);
  });
  return list;
}

/** Semitones above the root of a scale degree, counted upward through the scale's intervals across octaves. */
export function degreeToSemitones(intervals: number[], degree: number): number {
  const n = intervals.length;
  if (n === 0) return 0;
  const d = Math.max(0, degree);
  return intervals[d % n]! + 12 * Math.floor(d / n);
}

const mask64 = (1n << 64n) - 1n;

/** The step index that a lane of a length plays at a step counter, in each of the four directions. */
export function stepForDirection(counter: number, length: number, direction: number): number {
  const L = Math.max(1, length);
  const k = Math.max(0, counter);
  if (direction === 1) return L - 1 - (k % L);
  if (direction === 2) {
    if (L === 1) return 0;
    const p = k % (2 * L - 2);
    return p < L ? p : 2 * L - 2 - p;
  }
  if (direction === 3) {
    // A fixed offset plus the counter times the golden-ratio increment, through the SplitMix64 output function.
    let z = (BigInt(k) * 0x9e3779b97f4a7c15n + 0x632be59bd9b4e019n) & mask64;
    z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & mask64;
    z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & mask64;
    z = z ^ (z >> 31n);
    return Number(z % BigInt(L));
  }
  return k % L;
}

const pitchNames = ["C", "C♯", "D", "E♭", "E", "F", "F♯", "G", "A♭", "A", "B♭", "B"];

export function pitchName(pitchClass: number): string {
  return pitchNames[((pitchClass % 12) + 12) % 12]!;
}

/** The name of the note that a degree plays: the engine's base note is C2 (MIDI 36). */
export function noteName(scale: Scale, intervals: number[], degree: number, transpose: number): string {
  const midi = 36 + scale.root + degreeToSemitones(intervals, degree) + transpose;
  return `${pitchName(midi)}${Math.floor(midi / 12) - 1}`;
}

/** The steps that a lane's edit at a step reaches: that step's place in the lane and every repetition after it. */
export function repetitions(step: number, length: number): number[] {
  const L = Math.max(1, length);
  const out: number[] = [];
  for (let s = step % L; s < stepCount; s += L) out.push(s);
  return out;
}
