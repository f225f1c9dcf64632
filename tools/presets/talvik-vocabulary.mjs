// Kestrune Talvik's parameters as a preset source may write them: choices by their names, the chain order by its
// text ("Gln-Dly-Mod-Rev"), tempo divisions by theirs ("1/8.") and free times in milliseconds ("380 ms").
// `resolveValue` turns such a value into the number the parameter stores and refuses what the parameter would
// not keep as written (a value out of its range, a pitch that would snap elsewhere, a synced division while the
// delay runs in milliseconds).

// prettier-ignore
export const divisions = [
  "1/32", "1/16T", "1/16", "1/16.", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2T", "1/2", "1/2.", "1/1", "1/1.",
];

// prettier-ignore
const pitchWaves = [
  "Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Pulse",
  "Rise & Hold", "Fall & Hold", "Swoop", "Glide Steps", "Bounce", "Dive",
  "Steps 8", "Steps 16", "Octaves", "Arp Major", "Arp Minor", "Fifths",
  "Stairs Up", "Stairs Down", "Stutter", "Wander", "Spiral", "Saw Burst",
];

const eqTypes = [
  "Low Cut 48",
  "Low Cut 12",
  "Low Shelf",
  "Bell",
  "Notch",
  "High Shelf",
  "High Cut 12",
  "High Cut 48",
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
  "eq.mode": ["Simple", "Advanced"],
  "eq.pos": ["Pre", "Post"],
};
for (let band = 1; band <= 8; ++band) choices[`eq.b${band}.type`] = eqTypes;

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
  [/^eq\.b\d\.freq$/, 20, 20000],
  [/^eq\.(low|mid|high|b\d\.gain)$/, -15, 15],
  [/^eq\.b\d\.q$/, 0.1, 18],
  [/\.split\.(lo|hi)$/, 40, 12000],
];

/** The framework's position of v on a range whose skew puts `centre` at the middle. */
function skewedPosition(v, start, end, centre) {
  const skew = Math.log(0.5) / Math.log((centre - start) / (end - start));
  return Math.pow((v - start) / (end - start), skew);
}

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
  if (typeof value === "string") {
    if (id in choices) {
      const index = choices[id].indexOf(value);
      if (index < 0) throw new Error(`${id}: "${value}" is not one of its choices`);
      return index;
    }
    if (/^(dly\.[lr]time|mod\.trem\.rate|mod\.filter\.time)$/.test(id))
      return timePosition(id, value, values);
    throw new Error(`${id}: "${value}" is not a value it can take`);
  }
  if (typeof value !== "number" || !Number.isFinite(value))
    throw new Error(`${id}: ${value} is not a number`);
  if (switches.test(id)) {
    if (value !== 0 && value !== 1) throw new Error(`${id}: a switch is 0 or 1, not ${value}`);
    return value;
  }
  if (id in choices) {
    if (!Number.isInteger(value) || value < 0 || value >= choices[id].length)
      throw new Error(`${id}: ${value} is not a choice index`);
    return value;
  }
  const [, low, high] = ranges.find(([pattern]) => pattern.test(id)) ?? [null, 0, 100];
  if (value < low || value > high) throw new Error(`${id}: ${value} is outside ${low}..${high}`);
  if (/^mod\.pitch\.(high|low)$/.test(id) && !pitchIsLegal(value))
    throw new Error(`${id}: ${value} semitones would snap to another pitch`);
  return value;
}

/** Whether the source must resolve `id` after the switches it depends on. */
export function isTime(id) {
  return /^(dly\.[lr]time|mod\.trem\.rate|mod\.filter\.time)$/.test(id);
}
