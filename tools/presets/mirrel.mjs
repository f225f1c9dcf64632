#!/usr/bin/env node
// Writes Kestrune Mirrel's factory presets from mirrel.json into plugins/kestrune-mirrel/presets/: every file
// holds all parameters, Init's values with the preset's own applied, and the LFO shape and routes it carries.
//
//   node tools/presets/mirrel.mjs          rewrites the files
//   node tools/presets/mirrel.mjs --check  only compares them; exits 1 and names each file that differs, is
//                                          missing, or has no entry in the source
//   node tools/presets/mirrel.mjs --format rewrites mirrel.json in its own layout as well

import { loadSource, presetFiles, presetFolder, saveSource } from "./mirrel-source.mjs";
import { syncFolder } from "./preset-files.mjs";

const check = process.argv.includes("--check");
const source = loadSource();
let problems;
try {
  problems = syncFolder({
    folder: presetFolder,
    expected: presetFiles(source),
    check,
    label: source.product,
    sourceName: "mirrel.json",
  });
  if (!check && process.argv.includes("--format")) saveSource(source);
} catch (error) {
  problems = [error.message];
}
for (const problem of problems) console.error(problem);
process.exit(problems.length === 0 ? 0 : 1);
