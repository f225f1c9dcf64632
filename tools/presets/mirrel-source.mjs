// Kestrune Mirrel's factory presets come from mirrel.json: the values of "Init", a few named LFO shapes, and for
// each other preset, keyed by its file name without ".xml" ("Category - Name"), the values in which it differs
// from "Init", with its LFO shape ("lfoBreakpoints": a shape's name or its points) and routes ("lfoRouting":
// {parameter: amount}) where it has them. This module turns the source into the files' texts and writes the
// source back in its own layout (the level trim changes "level" in it).

import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { floatText, presetText, sourceText } from "./preset-files.mjs";
import { breakpointText, isTime, parameterOrder, resolveValue, routingText } from "./mirrel-vocabulary.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const root = join(here, "..", "..");
export const sourcePath = join(here, "mirrel.json");
export const presetFolder = join(root, "plugins", "kestrune-mirrel", "presets");
export const initName = "Init";
const lfoKeys = ["lfoBreakpoints", "lfoRouting"];

export function loadSource() {
  return JSON.parse(readFileSync(sourcePath, "utf8"));
}

export function saveSource(source) {
  writeFileSync(sourcePath, sourceText(source));
}

/** The numbers of `values` (parameters as the source writes them) over `base`, times after their switches. */
export function resolveValues(name, values, base = {}) {
  const numbers = { ...base };
  for (const [id, value] of Object.entries(values)) numbers[id] = typeof value === "number" ? value : NaN;
  const order = Object.keys(values).sort((a, b) => isTime(a) - isTime(b));
  for (const id of order) {
    try {
      numbers[id] = resolveValue(id, values[id], numbers);
    } catch (error) {
      throw new Error(`"${name}": ${error.message}`);
    }
  }
  // With the two sides linked, a preset plays the left time: the right must not promise another.
  if (numbers.dlink > 0.5 && Math.abs(numbers.ltime - numbers.rtime) > 1e-9)
    throw new Error(`"${name}": the delay sides are linked but have different times`);
  return numbers;
}

/** Every preset's numbers and LFO texts, by name; Init first. */
export function presetContents(source) {
  const split = (entry) => {
    const values = {};
    const lfo = {};
    for (const [key, value] of Object.entries(entry)) (lfoKeys.includes(key) ? lfo : values)[key] = value;
    return { values, lfo };
  };
  const lfoTexts = (name, lfo) => {
    const shape =
      typeof lfo.lfoBreakpoints === "string" ? source.shapes[lfo.lfoBreakpoints] : lfo.lfoBreakpoints;
    if (typeof lfo.lfoBreakpoints === "string" && !shape)
      throw new Error(`"${name}": no LFO shape is named "${lfo.lfoBreakpoints}"`);
    try {
      return {
        lfoBreakpoints: shape === undefined ? undefined : breakpointText(shape),
        lfoRouting: lfo.lfoRouting === undefined ? undefined : routingText(lfo.lfoRouting),
      };
    } catch (error) {
      throw new Error(`"${name}": ${error.message}`);
    }
  };

  const init = split(source.init);
  const missing = parameterOrder.filter((id) => !(id in init.values));
  if (missing.length) throw new Error(`"${initName}" lacks ${missing.join(", ")}`);
  const initNumbers = resolveValues(initName, init.values);
  const contents = new Map([[initName, { numbers: initNumbers, ...lfoTexts(initName, init.lfo) }]]);

  for (const [name, entry] of Object.entries(source.presets)) {
    if (name === initName || contents.has(name)) throw new Error(`"${name}" appears twice`);
    const { values, lfo } = split(entry);
    const numbers = resolveValues(name, values, initNumbers);
    for (const id of Object.keys(values))
      if (numbers[id] === initNumbers[id]) throw new Error(`"${name}": ${id} is the same as in ${initName}`);
    contents.set(name, { numbers, ...lfoTexts(name, lfo) });
  }
  return contents;
}

/** File name → text of every preset. */
export function presetFiles(source) {
  const files = new Map();
  for (const [name, { numbers, lfoBreakpoints, lfoRouting }] of presetContents(source)) {
    const entries = parameterOrder.map((id) => [id, floatText(numbers[id])]);
    const properties = Object.entries({ lfoBreakpoints, lfoRouting }).filter(
      ([, text]) => text !== undefined,
    );
    files.set(`${name}.xml`, presetText(entries, properties));
  }
  return files;
}
