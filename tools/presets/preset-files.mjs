// What the preset generators share: numbers and attributes as the framework writes them, the text of a preset
// file, reading one back, bringing a folder of generated files up to date (or only comparing it, for --check),
// and writing a preset source back in its own layout.

import { readFileSync, writeFileSync, readdirSync, mkdirSync, existsSync } from "node:fs";
import { join } from "node:path";

/** A float as the framework writes it: the 32-bit value widened, 16 significant digits, integers with ".0". */
export function floatText(value) {
  const v = Math.fround(value);
  if (Number.isInteger(v)) return `${v}.0`;
  const [mantissa, exponent] = v.toPrecision(16).split("e");
  const trimmed = mantissa.replace(/0+$/, "").replace(/\.$/, ".0");
  return exponent === undefined ? trimmed : `${trimmed}e${exponent}`;
}

/** A text as an XML attribute value holds it. */
export function escapeAttribute(text) {
  return text.replace(
    /[&<>"']/g,
    (c) => `&${{ "&": "amp", "<": "lt", ">": "gt", '"': "quot", "'": "apos" }[c]};`,
  );
}

/**
 * The file text for [id, value text] pairs: declaration, empty line, PARAMETERS (with "stateVersion" and then
 * the product's own root properties, [name, text] pairs) holding one PARAM per pair.
 */
export function presetText(entries, rootProperties = []) {
  const rows = entries.map(([id, value]) => `  <PARAM id="${id}" value="${value}"/>`);
  const properties = rootProperties.map(([name, text]) => ` ${name}="${escapeAttribute(text)}"`).join("");
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    "",
    `<PARAMETERS stateVersion="1"${properties}>`,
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

/** A value on one line, with a space after each comma and inside braces. */
function inlineText(value) {
  if (Array.isArray(value)) return `[${value.map(inlineText).join(", ")}]`;
  if (value !== null && typeof value === "object")
    return `{ ${Object.entries(value)
      .map(([k, v]) => `${JSON.stringify(k)}: ${inlineText(v)}`)
      .join(", ")} }`;
  return JSON.stringify(value);
}

/** Items between `open` and `close`, wrapped between items at `width` columns. */
function wrappedLines(open, items, close, width, indent) {
  const lines = [];
  let line = open;
  items.forEach((item, i) => {
    const piece = ` ${item}${i + 1 < items.length ? "," : ""}`;
    if (line.length + piece.length > width) {
      lines.push(line);
      line = indent;
    }
    line += piece;
  });
  if (line.length + close.length + 1 > width) {
    lines.push(line);
    line = indent.slice(0, -2);
  }
  lines.push(`${line} ${close}`);
  return lines;
}

/**
 * A preset source as text: plain entries on one line each; objects (such as a preset's values) wrapped between
 * values at `width` columns; tables (objects of named objects or lists) one row a line, each row wrapped.
 */
export function sourceText(source, width = 118) {
  const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
  const isTable = (value) => isObject(value) && Object.values(value).every((row) => typeof row === "object");
  const itemsOf = (value) =>
    Array.isArray(value)
      ? value.map(inlineText)
      : Object.entries(value).map(([k, v]) => `${JSON.stringify(k)}: ${inlineText(v)}`);

  const lines = ["{"];
  const keys = Object.keys(source);
  keys.forEach((key, k) => {
    const comma = k + 1 < keys.length ? "," : "";
    const value = source[key];
    if (isTable(value)) {
      lines.push(`  ${JSON.stringify(key)}: {`);
      const names = Object.keys(value);
      names.forEach((name, i) => {
        const row = value[name];
        const [open, close] = Array.isArray(row) ? ["[", "]"] : ["{", "}"];
        const end = `${close}${i + 1 < names.length ? "," : ""}`;
        lines.push(
          ...wrappedLines(`    ${JSON.stringify(name)}: ${open}`, itemsOf(row), end, width, "     "),
        );
      });
      lines.push(`  }${comma}`);
    } else if (isObject(value)) {
      const body = wrappedLines("   ", itemsOf(value), "", width, "   ");
      body[body.length - 1] = body[body.length - 1].trimEnd();
      lines.push(`  ${JSON.stringify(key)}: {`, ...body, `  }${comma}`);
    } else {
      lines.push(`  ${JSON.stringify(key)}: ${inlineText(value)}${comma}`);
    }
  });
  lines.push("}", "");
  return lines.join("\n");
}
