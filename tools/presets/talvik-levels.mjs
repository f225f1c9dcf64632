#!/usr/bin/env node
// Trims the output gain ("outgain") of Kestrune Talvik's factory presets so that each one plays about as loud as
// what goes in (preset-levels.mjs tells how), in talvik.json, and writes the files again.
//
//   node tools/presets/talvik-levels.mjs --build BUILD_DIR [--dry-run] [--only TEXT]
//
// BUILD_DIR holds tools/host/kestrune-host and vst3/Kestrune Talvik.vst3. --dry-run measures and prints
// without changing anything; --only limits the run to presets whose name contains TEXT. Needs sox.

import { trimLevels } from "./preset-levels.mjs";
import { baseFile, loadSource, presetFiles, presetFolder, saveSource } from "./talvik-source.mjs";

await trimLevels({
  script: "talvik-levels.mjs",
  bundleName: "Kestrune Talvik",
  gainId: "outgain",
  loadSource,
  saveSource,
  presetFiles,
  sourceName: "talvik.json",
  presetFolder,
  keep: [baseFile],
});
