// The preset source's vocabulary against the parameters' own readings: node --test tools/presets/
import assert from "node:assert/strict";
import { test } from "node:test";
import { chainOrders, divisions, resolveValue } from "./talvik-vocabulary.mjs";
import { floatText, resolveChanges } from "./talvik-source.mjs";

const synced = { "dly.timeunit": 0, "mod.trem.sync": 1, "mod.filter.sync": 1 };
const free = { "dly.timeunit": 1, "mod.trem.sync": 0, "mod.filter.sync": 0 };

test("chain orders read as the index digits 6, 2, 1, 1 pick them", () => {
  assert.equal(chainOrders[0], "Gln-Mod-Dly-Rev");
  assert.equal(chainOrders[13], "Dly-Gln-Rev-Mod");
  assert.equal(chainOrders[23], "Rev-Dly-Mod-Gln");
  assert.equal(new Set(chainOrders).size, 24);
  assert.equal(resolveValue("chain.order", "Rev-Mod-Gln-Dly", {}), 20);
});

test("a division lands on its own row in each time parameter's reading", () => {
  // The delay reads row round(14·x), the filter round(14·x), the tremolo round(14·(1 − x)), all in floats.
  for (const [row, text] of divisions.entries()) {
    const at = (id) => Math.fround(resolveValue(id, text, synced));
    assert.equal(Math.round(14 * at("dly.ltime")), row, text);
    assert.equal(Math.round(14 * at("mod.filter.time")), row, text);
    assert.equal(Math.round(Math.fround(1 - at("mod.trem.rate")) * 14), row, text);
  }
});

test("free times sit on the skewed ranges: their centres at the middle, the ends at the ends", () => {
  assert.ok(Math.abs(resolveValue("dly.ltime", `${Math.sqrt(62.5 * 3000)} ms`, free) - 0.5) < 1e-9);
  assert.equal(resolveValue("dly.ltime", "3000 ms", free), 1);
  assert.ok(Math.abs(resolveValue("mod.filter.time", "450 ms", free) - 0.5) < 1e-9);
  // The tremolo's period shrinks as the position grows: its longest period is position 0.
  assert.ok(Math.abs(resolveValue("mod.trem.rate", "300 ms", free) - 0.5) < 1e-9);
  assert.equal(resolveValue("mod.trem.rate", "2000 ms", free), 0);
});

test("values that the parameter would not keep as written are refused", () => {
  const refusals = [
    ["dly.ltime", "1/8.", free], // a division while the delay runs in milliseconds
    ["mod.trem.rate", "250 ms", synced], // a free period while the tremolo follows the beat
    ["dly.ltime", "40 ms", free], // below the free range
    ["gln.engine", "Fuzz", {}],
    ["rev.mix", 120, {}],
    ["outgain", -30, {}],
    ["rev.spring.decay", 6, {}],
    ["mod.pitch.high", 13, {}], // snaps to 12
    ["mod.pitch.low", 0.125, {}], // below 2 semitones the steps are hundredths
    ["dly.on", 0.5, {}],
    ["eq.b3.type", 8, {}],
  ];
  for (const [id, value, context] of refusals)
    assert.throws(() => resolveValue(id, value, context), undefined, `${id} = ${value}`);
  assert.equal(resolveValue("mod.pitch.high", -24, {}), -24);
  assert.equal(resolveValue("mod.pitch.low", -0.15, {}), -0.15);
});

test("a preset's changes resolve after the switches they depend on, and linked delay sides must agree", () => {
  const base = new Map([
    ["dly.timeunit", "0.0"],
    ["dly.sync", "1.0"],
    ["dly.ltime", "0.5519867539405823"],
    ["dly.rtime", "0.5519867539405823"],
  ]);
  // The time comes first in the source but needs the unit switch that follows it.
  const numbers = resolveChanges(
    "t",
    { "dly.ltime": "100 ms", "dly.rtime": "100 ms", "dly.timeunit": 1 },
    base,
  );
  assert.ok(numbers["dly.ltime"] > 0 && numbers["dly.ltime"] < 0.5); // below the range's 433 ms centre
  assert.throws(() => resolveChanges("t", { "dly.ltime": "1/8" }, base), /linked/);
  assert.throws(() => resolveChanges("t", { "dly.nothing": 1 }, base), /not a parameter/);
  assert.doesNotThrow(() => resolveChanges("t", { "dly.sync": 0, "dly.ltime": "1/8" }, base));
});

test("floats are written as the framework writes them", () => {
  assert.equal(floatText(0), "0.0");
  assert.equal(floatText(2500), "2500.0");
  assert.equal(floatText(40.8), "40.79999923706055");
  assert.equal(floatText(1.788139343261719e-7), "1.788139343261719e-7");
  assert.equal(floatText(0.5519867539405823), "0.5519867539405823");
});
