// Kestrune Talvik's factory presets come from talvik.json: for each preset, keyed by its full name
// ("Category - Name"), the values in which it differs from "Init". Init.xml itself is written by hand and is the
// base of every other file; this module turns the source into the files' texts and writes the source back in its
// own layout (the level trim changes "outgain" in it).

import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { floatText, presetText, readPresetValues, sourceText } from "./preset-files.mjs";
import { isTime, resolveValue } from "./talvik-vocabulary.mjs";

export { floatText };

const here = dirname(fileURLToPath(import.meta.url));
export const root = join(here, "..", "..");
export const sourcePath = join(here, "talvik.json");
export const presetFolder = join(root, "plugins", "kestrune-talvik", "presets");
export const baseFile = "Init.xml";

export function loadSource() {
  return JSON.parse(readFileSync(sourcePath, "utf8"));
}

/** The numbers that a preset's changes store, resolved after the switches they depend on. */
export function resolveChanges(name, changes, base) {
  const numbers = {};
  for (const [id, value] of Object.entries(changes)) numbers[id] = typeof value === "number" ? value : null;
  const context = (id) => numbers[id] ?? Number(base.get(id));
  const order = Object.keys(changes).sort((a, b) => isTime(a) - isTime(b));
  const view = new Proxy({}, { get: (_, id) => context(id) });
  for (const id of order) {
    if (!base.has(id)) throw new Error(`"${name}": ${id} is not a parameter`);
    try {
      numbers[id] = resolveValue(id, changes[id], view);
    } catch (error) {
      throw new Error(`"${name}": ${error.message}`);
    }
  }
  // With the two sides linked, the delay plays whichever side was touched last: both must agree.
  if (context("dly.sync") > 0.5 && Math.abs(context("dly.ltime") - context("dly.rtime")) > 1e-6)
    throw new Error(`"${name}": the delay sides are linked but have different times`);
  return numbers;
}

/** File name → text of every generated preset. */
export function presetFiles(source) {
  const base = readPresetValues(join(presetFolder, baseFile));
  const files = new Map();
  for (const [name, changes] of Object.entries(source.presets)) {
    if (name === "Init") throw new Error(`"Init" is written by hand, not generated`);
    const texts = new Map(base);
    for (const [id, number] of Object.entries(resolveChanges(name, changes, base)))
      texts.set(id, floatText(number));
    const entries = [...texts].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    files.set(`${name}.xml`, presetText(entries));
  }
  return files;
}

/** Writes the source back: one preset a line, wrapped between values at the line width. */
export function saveSource(source) {
  writeFileSync(sourcePath, sourceText(source));
}
