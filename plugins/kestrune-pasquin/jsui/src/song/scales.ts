/** The named scales the page offers: intervals above the root, weighted as the plug-in's default scale is. */
import type { Scale } from "./model";

const named: [string, number[]][] = [
  ["Minor", [0, 2, 3, 5, 7, 8, 10]],
  ["Major", [0, 2, 4, 5, 7, 9, 11]],
  ["Dorian", [0, 2, 3, 5, 7, 9, 10]],
  ["Phrygian", [0, 1, 3, 5, 7, 8, 10]],
  ["Lydian", [0, 2, 4, 6, 7, 9, 11]],
  ["Mixolydian", [0, 2, 4, 5, 7, 9, 10]],
  ["Harmonic minor", [0, 2, 3, 5, 7, 8, 11]],
  ["Minor pentatonic", [0, 3, 5, 7, 10]],
  ["Major pentatonic", [0, 2, 4, 7, 9]],
  ["Blues", [0, 3, 5, 6, 7, 10]],
  ["Dark Minor", [0, 1, 3, 7, 8]],
  ["Acid", [0, 1, 3, 7, 10]],
  ["Hypnotic", [0, 3, 7, 8]],
  ["Striker", [0, 5, 7, 10]],
  ["Root & Fifth", [0, 7]],
  ["Chromatic", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
];

/** The root weighs 3, the fifth 2 and the thirds 1.5 where they are in the scale; every other interval 1. */
export function weightsOf(intervals: number[]): number[] {
  const weight = Array.from({ length: 12 }, (_, i): number => (intervals.includes(i) ? 1 : 0));
  weight[0] = 3;
  if (weight[7]) weight[7] = 2;
  if (weight[3]) weight[3] = 1.5;
  if (weight[4]) weight[4] = 1.5;
  return weight;
}

export const namedScales: { name: string; weight: number[] }[] = named.map(([name, intervals]) => ({
  name,
  weight: weightsOf(intervals),
}));

/** The name that weights deserve: a named scale's when they are its weights, else "Custom". */
export function nameOf(weight: number[]): string {
  const found = namedScales.find((s) => s.weight.every((w, i) => Math.abs(w - (weight[i] ?? 0)) < 0.001));
  return found ? found.name : "Custom";
}

export function withWeights(scale: Scale, weight: number[]): Scale {
  return { ...scale, weight, name: nameOf(weight) };
}
