// Kestrune Talvik's parameters as a preset source may write them: choices by their names, the chain order by its
// text ("Gln-Dly-Mod-Rev"), tempo divisions by theirs ("1/8.") and free times in milliseconds ("380 ms").
// `resolveValue` turns such a value into the number the parameter stores and refuses what the parameter would
// not keep as written (a value out of its range, a pitch that would snap elsewhere, a synced division while the
// delay runs in milliseconds).

import { divisions, eqChoices, eqRanges, resolveWith, skewedPosition } from "./common-vocabulary.mjs";

export { divisions };

// prettier-ignore
const pitchWaves = [
  "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Pulse",
  "Rise & Hold", "Fall & Hold", "Swoop", "Glide Steps", "Bounce", "Dive",
  "Steps 8", "Steps 16", "Octaves", "Arp Major", "Arp Minor", "Fifths",
  "Stairs Up", "Stairs Down", "Stutter", "Wander", "Spiral", "Saw Burst",
];

/** The 24 chain orders: index digits with place values 6, 2, 1, 1 pick from the names not yet used. */
export const chainOrders = Array.from({ length: 24 }, (_, index) => {
  const left = ["Gln", "Mod", "Dly", "Rev"];
  const picked = [];
  for (const place of [6, 2, 1, 1]) {
    picked.push(left.splice(Math.floor(index / place) % left.length, 1)[0]);
    index %= place;
  }
  return picked.join("-");
});

const choices = {
  "gln.engine": ["Ring Mod", "Crasher", "Rust", "Drive", "Comp"],
  "mod.engine": ["Tape", "Tremolo", "Chorus", "Phaser", "Filter", "Pitch"],
  "rev.engine": ["Spring", "Shimmer", "Studio", "Simple"],
  "gln.ring.mode": ["Wobble", "Octave"],
  "gln.rust.mode": ["Oxide", "Contact"],
  "mod.filter.wave": ["Triangle", "Ramp", "Square"],
  "mod.pitch.wave": pitchWaves,
  "mod.pitch.rate": ["1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars"],
  "rev.space.octave": ["-1 Oct", "0", "+1 Oct"],
  "dly.dtype": ["Normal", "Wide", "Ping Pong"],
  "chain.order": chainOrders,
  ...eqChoices,
};

const switches =
  /^(on|eq\.on|eq\.b\d\.on|(gln|mod|dly|rev)\.on|dly\.(sync|timeunit)|mod\.(tape\.stereo|trem\.sync|filter\.sync|filter\.stereo|pitch\.link)|gln\.cmp\.(scfilter|automakeup)|rev\.spring\.amp)$/;

// Ranges of the continuous parameters; every other number is a percentage.
const ranges = [
  [/^(ingain|outgain)$/, -24, 12],
  [/^(gln|mod|dly|rev)\.level$/, -12, 12],
  [/^(gln|mod|rev)\.tone$|^gln\.(ring\.rect|amp\.tone)$/, -100, 100],
  [/^gln\.cmp\.sensitivity$/, 0, 60],
  [/^gln\.cmp\.ratio$/, 0, 9],
  [/^gln\.cmp\.attack$/, 0.01, 900],
  [/^gln\.cmp\.release$/, 1, 2000],
  [/^gln\.cmp\.gain$/, -12, 36],
  [/^mod\.trem\.attack$/, 0, 4],
  [/^mod\.chorus\.rate$/, 0.05, 8],
  [/^mod\.chorus\.phase$/, 0, 180],
  [/^mod\.phase\.rate$/, 0.03, 8],
  [/^mod\.(trem\.rate|filter\.time)$|^dly\.[lr]time$|\.band\.(lo|mid|hi)$/, 0, 1],
  [/^mod\.pitch\.(high|low)$/, -24, 24],
  [/^dly\.locut$/, 20, 1200],
  [/^dly\.hicut$/, 1200, 20000],
  [/^rev\.spring\.decay$/, 0.4, 5],
  [/^rev\.(spring|space|studio)\.locut$/, 20, 800],
  [/^rev\.(spring|space|studio)\.hicut$/, 1000, 20000],
  [/^rev\.space\.decay$/, 4, 10],
  [/^rev\.studio\.decay$/, 0.5, 8],
  [/^rev\.studio\.size$/, 0.5, 1.5],
  [/^rev\.studio\.predelay$/, 0, 60],
  ...eqRanges,
  [/\.split\.(lo|hi)$/, 40, 12000],
];

const delayRange = [62.5, 3000, Math.sqrt(62.5 * 3000)];
const tremoloRange = [10, 2000, 300];
const filterRange = [30, 3000, 450];

function milliseconds(text) {
  const match = /^(\d+(?:\.\d+)?) ms$/.exec(text);
  return match ? Number(match[1]) : null;
}

function timePosition(id, text, values) {
  const row = divisions.indexOf(text);
  const ms = milliseconds(text);
  const sync = {
    "dly.ltime": values["dly.timeunit"] <= 0.5,
    "dly.rtime": values["dly.timeunit"] <= 0.5,
    "mod.trem.rate": values["mod.trem.sync"] > 0.5,
    "mod.filter.time": values["mod.filter.sync"] > 0.5,
  }[id];
  if (row >= 0 && !sync) throw new Error(`${id} "${text}" is a division, but its sync is off`);
  if (ms !== null && sync) throw new Error(`${id} "${text}" is a free time, but its sync is on`);
  if (row < 0 && ms === null) throw new Error(`${id}: "${text}" is neither a division nor a time in ms`);

  // The delay's stepped index is round(14·x); the tremolo reads row round(14·(1 − x)) and the filter
  // round(14·x). Free: the delay and filter times grow with x, the tremolo period shrinks with it.
  const within = (range) => {
    if (ms < range[0] || ms > range[1])
      throw new Error(`${id} "${text}" is outside ${range[0]}..${range[1]} ms`);
    return skewedPosition(ms, ...range);
  };
  if (id === "mod.trem.rate") return row >= 0 ? 1 - row / 14 : 1 - within(tremoloRange);
  if (id === "mod.filter.time") return row >= 0 ? row / 14 : within(filterRange);
  return row >= 0 ? row / 14 : within(delayRange);
}

/** Whether the pitch range keeps s as it stands: 0..2 in hundredths, whole numbers 2..12, or 24, either sign. */
function pitchIsLegal(s) {
  const b = Math.abs(s);
  if (b <= 2) return Math.abs(Math.round(b * 100) - b * 100) < 1e-6;
  return (Number.isInteger(b) && b <= 12) || b === 24;
}

/**
 * The number that parameter `id` stores for `value` as a source writes it; `values` holds the preset's
 * other values (numbers already), which a time needs for its sync switch.
 */
export function resolveValue(id, value, values) {
  return resolveWith(id, value, {
    switches,
    choices,
    ranges,
    otherwise: [0, 100],
    readText: (_, text) => {
      if (isTime(id)) return timePosition(id, text, values);
      throw new Error(`${id}: "${text}" is not a value it can take`);
    },
    check: () => {
      if (/^mod\.pitch\.(high|low)$/.test(id) && !pitchIsLegal(value))
        throw new Error(`${id}: ${value} semitones would snap to another pitch`);
    },
  });
}

/** Whether the source must resolve `id` after the switches it depends on. */
export function isTime(id) {
  return /^(dly\.[lr]time|mod\.trem\.rate|mod\.filter\.time)$/.test(id);
}
