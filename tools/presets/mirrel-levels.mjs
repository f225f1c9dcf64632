#!/usr/bin/env node
// Trims the output level ("level") of Kestrune Mirrel's factory presets so that each one plays about as loud as
// what goes in (preset-levels.mjs tells how), in mirrel.json, and writes the files again. "Init" keeps its level.
// Each preset is measured 12 dB below its level, where the plug-in's output limiter does not touch it, so that its
// peaks are kept below the ceiling by the level rather than by the limiter.
//
//   node tools/presets/mirrel-levels.mjs --build BUILD_DIR [--dry-run] [--only TEXT]
//
// BUILD_DIR holds tools/host/kestrune-host and vst3/Kestrune Mirrel.vst3. --dry-run measures and prints
// without changing anything; --only limits the run to presets whose name contains TEXT. Needs sox.

import { trimLevels } from "./preset-levels.mjs";
import { loadSource, presetFiles, presetFolder, saveSource } from "./mirrel-source.mjs";

await trimLevels({
  script: "mirrel-levels.mjs",
  bundleName: "Kestrune Mirrel",
  gainId: "level",
  loadSource,
  saveSource,
  presetFiles,
  sourceName: "mirrel.json",
  presetFolder,
  headroom: 12, // the output limiter holds peaks at -0.3 dBFS
});
