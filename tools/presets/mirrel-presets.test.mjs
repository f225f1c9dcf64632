// Kestrune Mirrel's preset source: its vocabulary against the parameters' own readings, the LFO texts against the
// plug-in's JSON form, and the set of presets against what the product promises of it.
// node --test tools/presets/
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  breakpointText,
  lfoDivisions,
  offsetDivisions,
  rateDivisions,
  resolveValue,
  routingText,
} from "./mirrel-vocabulary.mjs";
import { divisions } from "./common-vocabulary.mjs";
import { loadSource, presetContents } from "./mirrel-source.mjs";

const synced = { dtsync: 1, lfosync: 1 };
const free = { dtsync: 0, lfosync: 0 };

/** The stepped index as the plug-in takes it: the product in single precision, rounded half to even. */
function steppedIndex(x, rows, falling) {
  const c = Math.fround(falling ? Math.fround(1 - Math.fround(x)) : Math.fround(x));
  const v = Math.fround((rows - 1) * c);
  const r = Math.round(v);
  return Math.abs(v % 1) === 0.5 && r % 2 !== 0 ? r - 1 : r;
}

test("a division lands on its own row in each parameter's reading", () => {
  const cases = [
    ["density", rateDivisions, true],
    ["offset", offsetDivisions, false],
    ["ltime", divisions, false],
    ["lforate", lfoDivisions, true],
  ];
  for (const [id, table, falling] of cases)
    for (const [row, text] of table.entries())
      assert.equal(steppedIndex(resolveValue(id, text, synced), table.length, falling), row, `${id} ${text}`);
});

test("free values sit on their skewed ranges, and a cutoff on the filter's law", () => {
  const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-6, `${what}: ${a} is not ${b}`);
  near(resolveValue("size", "120 ms", {}), 0.5, "size centre");
  near(resolveValue("size", "1000 ms", {}), 1, "size top");
  near(resolveValue("ltime", "300 ms", free), 0.5, "delay centre");
  // A higher Mod Rate is a shorter period: 1 s is the middle, 8 s the bottom.
  near(resolveValue("lforate", "1000 ms", free), 0.5, "LFO centre");
  near(resolveValue("lforate", "8000 ms", free), 0, "LFO slowest");
  assert.equal(resolveValue("filter", "Open", {}), 100);
  for (const hz of [20, 400, 1500, 6800]) {
    const percent = resolveValue("filter", `${hz} Hz`, {});
    const cutoff = 13000 * Math.pow(20 / 13000, 1 - percent / 100);
    assert.ok(Math.abs(Math.log2(cutoff / hz)) < 0.02, `${hz} Hz reads back as ${cutoff} Hz`);
  }
});

test("values that the parameter would not keep as written are refused", () => {
  const refusals = [
    ["ltime", "1/8", free], // a division while the delay runs in milliseconds
    ["lforate", "500 ms", synced], // a free period while the LFO follows the beat
    ["ltime", "10 ms", free], // below the delay's range
    ["size", "20 ms", {}],
    ["density", "1/256", {}],
    ["offset", "3/16", {}],
    ["filter", "9 kHz", {}], // above the part of the law that a cutoff names
    ["scale", "Dorian", {}],
    ["rmix", 101, {}],
    ["dry", 40.25, {}], // off the tenth-of-a-percent step
    ["level", -30, {}],
    ["decay", 9, {}],
    ["freeze", 0.5, {}],
    ["stretchlen", 6, {}],
    ["width", 50, {}], // not a parameter of this layout
  ];
  for (const [id, value, context] of refusals)
    assert.throws(() => resolveValue(id, value, context), undefined, `${id} = ${value}`);
});

test("LFO texts are written as the plug-in writes them, and refused where it would read them otherwise", () => {
  const defaultShape = [
    [0, 0, -0.5],
    [0.25, 1, 0.5],
    [0.5, 0, -0.5],
    [0.75, -1, 0.5],
  ];
  assert.equal(
    breakpointText(defaultShape),
    '{"version": 1, "points": [{"x": 0.0, "y": 0.0, "curve": -0.5, "hold": false}, ' +
      '{"x": 0.25, "y": 1.0, "curve": 0.5, "hold": false}, {"x": 0.5, "y": 0.0, "curve": -0.5, "hold": false}, ' +
      '{"x": 0.75, "y": -1.0, "curve": 0.5, "hold": false}]}',
  );
  assert.match(breakpointText([[0, 1, 0, "hold"]]), /"hold": true/);
  assert.equal(
    routingText({ filter: 0.5, grains: -1 }),
    '[{"paramId": "filter", "amount": 0.5}, {"paramId": "grains", "amount": -1.0}]',
  );

  const badShapes = [
    [], // no points
    [
      [0.5, 0],
      [0.25, 1],
    ], // x falling
    [
      [0, 0],
      [1, 1],
    ], // x at the end of the cycle
    [[0, 1.5]], // y out of range
    [[0, 0.1]], // 0.1 is not a float, so the plug-in would write it back otherwise
    [[0, 0, 0, "held"]],
  ];
  for (const shape of badShapes) assert.throws(() => breakpointText(shape), undefined, JSON.stringify(shape));
  const badRoutes = [{}, { filter: 0 }, { filter: 0.3 }, { ltime: 0.5 }, { filter: 2 }];
  for (const routes of badRoutes) assert.throws(() => routingText(routes), undefined, JSON.stringify(routes));
  const nine = Object.fromEntries(
    ["size", "density", "offset", "shape", "feedback", "stretch", "scatter", "reverse", "stereo"].map(
      (id) => [id, 0.5],
    ),
  );
  assert.throws(() => routingText(nine), /1 to 8/);
});

// prettier-ignore
const table = {
  Clouds: ["Cotton Drift", "Fog Bank", "Gentle and Polite", "Glass Mist", "Ice Veil", "Low Overcast",
    "Pale Nebula", "Plucking Around", "Silk Cloud", "Tape Cloud"],
  Experimental: ["Backwards Universe", "Bitcrushed Swarm", "Broken Transmission", "Chromatic Chaos",
    "Electrostatics", "Feedback Cathedral", "Granite Storm", "Insect Choir", "Melting Tape", "Resonant Machine",
    "Reversed Train", "Shattered Octaves", "Static Prayer", "Sub Rumble Drone", "Time Crystal"],
  Harmonic: ["Bright Cascade", "Chromatic Glass", "Dorian Drift", "Magic Drops", "Major Bloom", "Minor Sparkle",
    "Vorlish", "Shimmering"],
  "Lo-Fi": ["Bit Octaves", "Distorted Pieces", "Komputronik", "Pump the Bit", "Resonator"],
  Rhythmic: ["Backspin Loop", "Broken Clock", "Crazy Drummer", "Crushed Beat", "Dotted Echo Grains",
    "Driving Around", "Dub Grains", "Eighth Repeater", "Filter Sweep", "Justified Grains", "Long Repeats",
    "Percussive Delay", "Ping Pong Steps", "Quarter Pulse", "Random Steps", "Rhythm Machine", "Rhythmatic",
    "Sixteenth Stutter", "Space Cowboy", "Triplet Skip"],
};

const contents = presetContents(loadSource());

test("the set holds the product's 59 presets, 43 with an LFO shape and 19 with routes", () => {
  const expected = [
    "Init",
    ...Object.entries(table).flatMap(([c, names]) => names.map((n) => `${c} - ${n}`)),
  ];
  assert.deepEqual([...contents.keys()].sort(), expected.sort());
  const all = [...contents.values()];
  assert.equal(all.filter((p) => p.lfoBreakpoints !== undefined).length, 43);
  assert.equal(all.filter((p) => p.lfoRouting !== undefined).length, 19);
  assert.equal(contents.get("Init").lfoRouting, undefined);
});

test("together the presets use every rule, window, pitch layer, scale and effect of the plug-in", () => {
  const numbers = [...contents.values()].map((p) => p.numbers);
  const some = (what, rule) => assert.ok(numbers.some(rule), what);
  for (let family = 0; family < 4; ++family) some(`window family ${family}`, (n) => n.shapefamily === family);
  for (let scale = 0; scale < 5; ++scale) some(`scale ${scale}`, (n) => n.scaleon === 1 && n.scale === scale);
  for (let length = 0; length < 6; ++length)
    some(`stretch length ${length}`, (n) => n.stretch > 0 && n.stretchlen === length);
  for (let type = 0; type < 3; ++type) some(`delay type ${type}`, (n) => n.delon === 1 && n.dtype === type);
  for (let route = 0; route < 3; ++route) {
    some(`delay routing ${route}`, (n) => n.delon === 1 && n.droute === route);
    some(`reverb routing ${route}`, (n) => n.revon === 1 && n.rroute === route);
  }
  some("grains at the write head", (n) => n.offset === 0);
  some("grains on a triplet offset", (n) => offsetDivisions[Math.round(n.offset * 19)].endsWith("T"));
  some("grains on a dotted offset", (n) => offsetDivisions[Math.round(n.offset * 19)].endsWith("."));
  some("skipped spawns", (n) => n.chance < 100);
  some("onset bursts", (n) => n.plow > 0 && n.stretch === 0);
  some("punched grains", (n) => n.shapefamily === 0 && n.shape < 25);
  some("reversed grains", (n) => n.reverse === 100);
  some("one octave down", (n) => n.plow > 0 && n.plow <= 50 && n.phigh === 0);
  some("two octaves down", (n) => n.plow > 50);
  some("up only", (n) => n.phigh > 0 && n.puni === 0 && n.plow === 0);
  some("two octaves up", (n) => n.phigh > 50);
  some("down and up without unison", (n) => n.plow > 0 && n.phigh > 0 && n.puni === 0);
  some("all three layers", (n) => n.plow > 0 && n.phigh > 0 && n.puni > 0);
  some("freeze", (n) => n.freeze === 1);
  some("a resonant ladder", (n) => n.filter < 100 && n.reso >= 50);
  some("heavy drive", (n) => n.drive >= 75);
  some("grain feedback", (n) => n.feedback >= 80);
  some("sample-and-hold", (n) => n.bit >= 75);
  some("a free delay with its sides apart", (n) => n.delon === 1 && n.dtsync === 0 && n.dlink === 0);
  some("a free LFO", (n) => n.lfosync === 0);
  some("the EQ after the grains", (n) => n["eq.pos"] === 1);
  some("the advanced EQ", (n) => n["eq.mode"] === 1);
});

test("no preset is a near-copy of another", () => {
  const entries = [...contents.entries()];
  for (let i = 0; i < entries.length; ++i)
    for (let j = i + 1; j < entries.length; ++j) {
      const [a, pa] = entries[i];
      const [b, pb] = entries[j];
      const differing = Object.keys(pa.numbers).filter((id) => pa.numbers[id] !== pb.numbers[id]);
      assert.ok(differing.length >= 6, `${a} and ${b} differ only in ${differing.join(", ")}`);
    }
});
