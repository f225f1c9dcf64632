#!/usr/bin/env node
// Writes the factory presets of the three single effects from their sources beside this script
// (modulation.json, glitchen.json, reverb.json) into plugins/<product>/presets/.
//
// A source holds the product's engine prefixes, the values of "Init" and one row per preset:
// [name, engine, mix, tone, level, {values that differ from Init}]. Every preset file lists every parameter:
// Init's values with the row's applied, and each engine's band controls at their neutral values.
//
//   node tools/presets/single-engine.mjs          rewrites the files
//   node tools/presets/single-engine.mjs --check  only compares them; exits 1 and names each file that differs,
//                                                 is missing, or has no row in its source

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { presetText, syncFolder } from "./preset-files.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..", "..");
const sources = ["modulation.json", "glitchen.json", "reverb.json"];

const neutralBands = { "band.lo": 1, "band.mid": 1, "band.hi": 1, "split.lo": 250, "split.hi": 2500 };

function presetValues(source, [name, engine, mix, tone, level, changes]) {
  const values = { ...source.init, engine, mix, tone, level };
  for (const [id, value] of Object.entries(changes)) {
    if (!(id in source.init))
      throw new Error(`${source.product} "${name}": ${id} is not a parameter of Init`);
    values[id] = value;
  }
  for (const prefix of source.engines)
    for (const [control, value] of Object.entries(neutralBands)) values[prefix + control] = value;
  return values;
}

const check = process.argv.includes("--check");
const problems = [];

for (const sourceName of sources) {
  const source = JSON.parse(readFileSync(join(here, sourceName), "utf8"));
  const folder = join(root, "plugins", source.product, "presets");
  const expected = new Map(
    source.presets.map((row) => [`${row[0]}.xml`, presetText(Object.entries(presetValues(source, row)))]),
  );

  problems.push(...syncFolder({ folder, expected, check, label: source.product, sourceName }));
}

for (const problem of problems) console.error(problem);
process.exit(problems.length === 0 ? 0 : 1);
