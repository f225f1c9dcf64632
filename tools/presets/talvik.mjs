#!/usr/bin/env node
// Writes Kestrune Talvik's factory presets from talvik.json into plugins/kestrune-talvik/presets/: every file
// holds all parameters, Init.xml's values with the preset's own applied. Init.xml is kept as it is.
//
//   node tools/presets/talvik.mjs          rewrites the files
//   node tools/presets/talvik.mjs --check  only compares them; exits 1 and names each file that differs, is
//                                          missing, or has no entry in the source
//   node tools/presets/talvik.mjs --format rewrites talvik.json in its own layout as well

import { baseFile, loadSource, presetFiles, presetFolder, saveSource } from "./talvik-source.mjs";
import { syncFolder } from "./preset-files.mjs";

const check = process.argv.includes("--check");
const source = loadSource();
let problems;
try {
  const expected = presetFiles(source);
  problems = syncFolder({
    folder: presetFolder,
    expected,
    check,
    label: source.product,
    sourceName: "talvik.json",
    keep: [baseFile],
  });
  if (!check && process.argv.includes("--format")) saveSource(source);
} catch (error) {
  problems = [error.message];
}
for (const problem of problems) console.error(problem);
process.exit(problems.length === 0 ? 0 : 1);
