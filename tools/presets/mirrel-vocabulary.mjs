// Kestrune Mirrel's parameters as its preset source may write them, and the LFO texts a preset carries.
// `resolveValue` turns a written value into the number the parameter stores: choices by their names, the grain
// rate, the grain offset, the delay times and the LFO rate by their divisions ("1/16T", "0 ms"), free delay times
// and LFO periods in milliseconds, the grain size in milliseconds and the filter by its cutoff ("1.2 kHz",
// "Open"). It refuses what the parameter would not keep as written (a value out of range or off its step, a
// division while its sync is off, a cutoff the filter's law cannot reach).

import { divisions, eqChoices, eqRanges, resolveWith, skewedPosition } from "./common-vocabulary.mjs";

/** The identifiers in the order of a preset file: the layout's, with "eq.pos" right after the EQ group. */
export const parameterOrder = [
  ...[
    "size",
    "density",
    "feedback",
    "stretch",
    "freeze",
    "shape",
    "scatter",
    "reverse",
    "stereo",
    "mod",
    "bit",
  ],
  ...["scale", "root", "plow", "puni", "phigh", "pmix", "ltime", "rtime", "dlink", "dtsync", "dtype", "dfb"],
  ...[
    "dmix",
    "decay",
    "rlocut",
    "rmix",
    "dry",
    "grains",
    "mlink",
    "filter",
    "reso",
    "drive",
    "on",
    "lforate",
  ],
  ...["lfosync", "lfoon", "scaleon", "delon", "revon", "level", "shapefamily"],
  ...["eq.on", "eq.mode", "eq.low", "eq.mid", "eq.high"],
  ...Array.from({ length: 8 }, (_, b) =>
    ["on", "type", "freq", "gain", "q"].map((c) => `eq.b${b + 1}.${c}`),
  ).flat(),
  ...["eq.pos", "offset", "chance", "droute", "rroute", "stretchlen", "loopsync"],
];

/** The grain rate's 19 divisions: four shorter ones in front of the tempo divisions. */
export const rateDivisions = ["1/128", "1/64T", "1/64", "1/32T", ...divisions];
/** The grain offset's 20: none, then the rate's. */
export const offsetDivisions = ["0 ms", ...rateDivisions];
export const lfoDivisions = ["1/8", "1/4", "1/2", "1/1", "2", "4"];

const routings = ["Dry/Wet", "Wet Only", "Dry Only"];
export const choices = {
  scale: ["Major", "Minor", "Pentatonic Major", "Pentatonic Minor", "Chromatic"],
  root: ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"],
  dtype: ["Normal", "Wide", "Ping Pong"],
  droute: routings,
  rroute: routings,
  stretchlen: ["1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars"],
  shapefamily: ["Triangle", "Gaussian", "Sinc", "Spike"],
  ...eqChoices,
};

const switches =
  /^(freeze|dlink|dtsync|mlink|on|lfosync|lfoon|scaleon|delon|revon|loopsync|eq\.on|eq\.b\d\.on)$/;

/** Continuous ranges [pattern, lowest, highest, step]; every other number is a percentage in tenths. */
const ranges = [
  [/^(size|density|offset|ltime|rtime|lforate)$/, 0, 1, 0],
  [/^level$/, -24, 12, 0.1],
  [/^decay$/, 0.5, 8, 0],
  [/^rlocut$/, 20, 800, 0],
  ...eqRanges.map(([pattern, low, high]) => [pattern, low, high, 0]),
];

/** The identifiers whose value an LFO route moves; a route to any other is kept but does nothing. */
export const routable = [
  ...["size", "density", "offset", "shape", "feedback", "stretch", "scatter", "reverse", "stereo", "chance"],
  ...["mod", "bit", "filter", "reso", "drive", "pmix", "phigh", "puni", "plow", "dry", "grains"],
];

const sizeRange = [30, 1000, 120];
const delayRange = [20, 2000, 300];
const lfoPeriodRange = [30, 8000, 1000];

function milliseconds(text) {
  const match = /^(\d+(?:\.\d+)?) ms$/.exec(text);
  return match ? Number(match[1]) : null;
}

function within(id, ms, [low, high, centre]) {
  if (ms < low || ms > high) throw new Error(`${id} "${ms} ms" is outside ${low}..${high} ms`);
  return skewedPosition(ms, low, high, centre);
}

/** The middle of row `row` of `count`: rows rise with the value, or fall for a rate. */
function rowPosition(row, count, falling) {
  const x = row / (count - 1);
  return falling ? 1 - x : x;
}

/** Position of a division or a free time, for the parameters that read one. */
function timePosition(id, text, values) {
  const table = { density: rateDivisions, offset: offsetDivisions, lforate: lfoDivisions }[id] ?? divisions;
  const falling = id === "density" || id === "lforate";
  const row = table.indexOf(text);
  const ms = milliseconds(text);
  if (id === "density" || id === "offset") {
    if (row < 0) throw new Error(`${id}: "${text}" is not one of its divisions`);
    return rowPosition(row, table.length, falling);
  }
  const sync = id === "lforate" ? values.lfosync > 0.5 : values.dtsync > 0.5;
  if (row >= 0 && sync) return rowPosition(row, table.length, falling);
  if (row >= 0) throw new Error(`${id} "${text}" is a division, but its sync is off`);
  if (ms === null) throw new Error(`${id}: "${text}" is neither a division nor a time in ms`);
  if (sync) throw new Error(`${id} "${text}" is a free time, but its sync is on`);
  // A higher Mod Rate gives a shorter period.
  return id === "lforate" ? 1 - within(id, ms, lfoPeriodRange) : within(id, ms, delayRange);
}

/** The filter position whose cutoff is `hz`: 13000·(20/13000)^(1 − t) for t up to 0.9. */
function filterPosition(text) {
  if (text === "Open") return 100;
  const match = /^(\d+(?:\.\d+)?) (Hz|kHz)$/.exec(text);
  if (!match) throw new Error(`filter: "${text}" is neither "Open" nor a cutoff`);
  const hz = Number(match[1]) * (match[2] === "kHz" ? 1000 : 1);
  const t = 1 - Math.log(hz / 13000) / Math.log(20 / 13000);
  if (t < 0 || t > 0.9) throw new Error(`filter: ${text} is outside 20 Hz..6.8 kHz`);
  return Math.round(t * 1000) / 10;
}

function onStep(value, step) {
  return step === 0 || Math.abs(Math.round(value / step) * step - value) < 1e-9;
}

/**
 * The number that parameter `id` stores for `value` as the source writes it; `values` holds the preset's other
 * values (numbers already), which a time needs for its sync switch.
 */
export function resolveValue(id, value, values) {
  if (!parameterOrder.includes(id)) throw new Error(`${id} is not a parameter`);
  return resolveWith(id, value, {
    switches,
    choices,
    ranges,
    otherwise: [0, 100, 0.1],
    readText: (_, text) => {
      if (id === "size") return within(id, milliseconds(text) ?? NaN, sizeRange);
      if (id === "filter") return filterPosition(text);
      if (isTime(id)) return timePosition(id, text, values);
      throw new Error(`${id}: "${text}" is not a value it can take`);
    },
    check: (_, number, [, , , step]) => {
      if (!onStep(number, step)) throw new Error(`${id}: ${number} is off its step of ${step}`);
    },
  });
}

/** Whether the source must resolve `id` after the switches it depends on. */
export function isTime(id) {
  return /^(density|offset|ltime|rtime|lforate)$/.test(id);
}

/** A number as the framework's JSON writer puts it: whole numbers with ".0". */
function jsonNumber(v) {
  return Number.isInteger(v) ? `${v}.0` : String(v);
}

/** LFO numbers must survive the float they are read into and the writer's 15 decimals unchanged. */
function exactNumber(what, v, low, high) {
  if (typeof v !== "number" || !(v >= low && v <= high))
    throw new Error(`${what}: ${v} is outside ${low}..${high}`);
  if (!Number.isInteger(v * 1024)) throw new Error(`${what}: ${v} is not a multiple of 1/1024`);
  return v;
}

/**
 * The breakpoint text of a shape written as [x, y, curve, "hold"?] rows: x rising from 0 to below 1, y in -1..1,
 * curve in -1..1.
 */
export function breakpointText(rows) {
  if (!Array.isArray(rows) || rows.length === 0) throw new Error("an LFO shape needs at least one point");
  let previous = -1;
  const points = rows.map(([x, y, curve = 0, hold], i) => {
    exactNumber(`point ${i} x`, x, 0, 1);
    if (x <= previous || x >= 1) throw new Error(`point ${i}: x ${x} must rise and stay below 1`);
    previous = x;
    if (hold !== undefined && hold !== "hold") throw new Error(`point ${i}: "${hold}" is not "hold"`);
    const items = [
      `"x": ${jsonNumber(x)}`,
      `"y": ${jsonNumber(exactNumber(`point ${i} y`, y, -1, 1))}`,
      `"curve": ${jsonNumber(exactNumber(`point ${i} curve`, curve, -1, 1))}`,
      `"hold": ${hold === "hold"}`,
    ];
    return `{${items.join(", ")}}`;
  });
  return `{"version": 1, "points": [${points.join(", ")}]}`;
}

/** The routing text, in the form the plug-in writes it back, of routes written as {id: amount}. */
export function routingText(routes) {
  const entries = Object.entries(routes);
  if (entries.length === 0 || entries.length > 8) throw new Error("a preset routes 1 to 8 parameters");
  const items = entries.map(([id, amount]) => {
    if (!routable.includes(id)) throw new Error(`the LFO cannot move ${id}`);
    if (exactNumber(`route ${id}`, amount, -1, 1) === 0)
      throw new Error(`route ${id}: an amount of 0 does nothing`);
    return `{"paramId": "${id}", "amount": ${jsonNumber(amount)}}`;
  });
  return `[${items.join(", ")}]`;
}
