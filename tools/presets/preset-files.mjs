// What the preset generators share: the text of a preset file, reading one back, and bringing a folder of
// generated files up to date (or only comparing it, for --check).

import { readFileSync, writeFileSync, readdirSync, mkdirSync, existsSync } from "node:fs";
import { join } from "node:path";

/** The file text for [id, value text] pairs: declaration, empty line, PARAMETERS with one PARAM per pair. */
export function presetText(entries) {
  const rows = entries.map(([id, value]) => `  <PARAM id="${id}" value="${value}"/>`);
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    "",
    '<PARAMETERS stateVersion="1">',
    ...rows,
    "</PARAMETERS>",
    "",
  ].join("\n");
}

/** The PARAM values of a preset file, as a Map from id to the value's text, in file order. */
export function readPresetValues(path) {
  const text = readFileSync(path, "utf8");
  const values = new Map();
  for (const match of text.matchAll(/<PARAM\s+id="([^"]+)"\s+value="([^"]*)"\s*\/>/g)) {
    if (values.has(match[1])) throw new Error(`${path}: ${match[1]} appears twice`);
    values.set(match[1], match[2]);
  }
  return values;
}

/**
 * Brings `folder` to the files of `expected` (file name → text), or with `check` only compares. Returns the
 * problems found: files that differ or are missing, and .xml files of the folder that nothing generates and that
 * are not named in `keep`.
 */
export function syncFolder({ folder, expected, check, label, sourceName, keep = [] }) {
  const problems = [];
  if (!check) mkdirSync(folder, { recursive: true });
  for (const [file, text] of expected) {
    const path = join(folder, file);
    const current = existsSync(path) ? readFileSync(path, "utf8") : null;
    if (check) {
      if (current === null) problems.push(`${label}: ${file} is missing`);
      else if (current !== text) problems.push(`${label}: ${file} differs from ${sourceName}`);
    } else if (current !== text) {
      writeFileSync(path, text);
    }
  }
  const present = existsSync(folder) ? readdirSync(folder).filter((f) => f.endsWith(".xml")) : [];
  for (const file of present)
    if (!expected.has(file) && !keep.includes(file))
      problems.push(`${label}: ${file} has no row in ${sourceName}`);
  return problems;
}
