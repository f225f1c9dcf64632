/** The development stand-in for Kestrune Glitchen's plug-in side. */
import {
  installMockBridge,
  mockBandSplit,
  mockBipolar,
  mockDecibels,
  mockText,
  percent,
  type MockParameter,
} from "@kestrune/jsui/mock/mockBridge";

const parameters: MockParameter[] = [
  { id: "on", name: "On", kind: "toggle", initial: 1 },
  {
    id: "engine",
    name: "Engine",
    kind: "choice",
    initial: 0,
    choices: ["Ring Mod", "Crasher", "Rust", "Drive", "Comp"],
  },
  percent("mix", "Mix", 50),
  {
    ...percent("crush.bits", "Crasher Bits", 35),
    text: (v) => `${Math.round(16 - 12 * Math.pow(v / 100, 0.7))} bit`,
  },
  {
    ...percent("crush.rate", "Crasher Rate", 30),
    text: (v) => (v < 5 ? "Off" : mockText.hertz(48000 / Math.round(Math.pow(16, Math.sqrt(v / 100))))),
  },
  {
    ...percent("crush.lp", "Crasher Filter", 45),
    text: (v) => mockText.hertz(400 * Math.pow(50, Math.pow(v / 100, 0.4))),
  },
  percent("crush.jitter", "Crasher Jitter", 0),
  {
    ...percent("ring.freq", "Ring Freq", 40),
    text: (v) => mockText.hertz(2 * Math.pow(1500, Math.pow(v / 100, 0.6))),
  },
  percent("ring.tweak", "Ring Tweak", 0),
  {
    ...percent("ring.lp", "Ring High Cut", 60),
    text: (v) => mockText.hertz(300 * Math.pow(66.7, Math.pow(v / 100, 0.4))),
  },
  mockBipolar("ring.rect", "Ring Rectify"),
  { id: "ring.mode", name: "Ring Mode", kind: "choice", initial: 0, choices: ["Wobble", "Octave"] },
  percent("rust.grind", "Rust Grind", 50),
  { id: "rust.mode", name: "Rust Mode", kind: "choice", initial: 0, choices: ["Oxide", "Contact"] },
  percent("amp.drive", "Drive Gain", 35),
  percent("amp.mids", "Drive Mids", 0),
  {
    ...percent("amp.bit", "Drive Bit", 50),
    text: (v) => (v < 5 ? "Off" : mockText.hertz(48000 * Math.pow(1500 / 48000, Math.pow(v / 100, 1.1)))),
  },
  mockBipolar("amp.tone", "Drive Tone"),
  mockBipolar("tone", "Tone"),
  {
    id: "cmp.sensitivity",
    name: "Comp Sensitivity",
    kind: "slider",
    start: 0,
    end: 60,
    interval: 0.1,
    initial: 20,
    text: (v) => `${v.toFixed(1)} dB`,
  },
  {
    id: "cmp.ratio",
    name: "Comp Ratio",
    kind: "slider",
    start: 0,
    end: 9,
    interval: 1,
    initial: 4,
    text: (v) => `${[1, 1.5, 2, 3, 4, 6, 8, 10, 20, 100][Math.round(v)]}:1`,
  },
  {
    id: "cmp.attack",
    name: "Comp Attack",
    kind: "slider",
    start: 0.01,
    end: 900,
    centre: 6,
    initial: 2,
    text: mockText.ms,
  },
  {
    id: "cmp.release",
    name: "Comp Release",
    kind: "slider",
    start: 1,
    end: 2000,
    centre: 20,
    initial: 50,
    text: mockText.ms,
  },
  mockDecibels("cmp.gain", "Comp Makeup", -12, 36),
  { id: "cmp.scfilter", name: "Comp SC Filter", kind: "toggle", initial: 0 },
  { id: "cmp.automakeup", name: "Comp Auto Makeup", kind: "toggle", initial: 0 },
  mockDecibels("level", "Level", -12, 12),
  ...mockBandSplit([
    ["ring.", "Ring Mod"],
    ["crush.", "Crasher"],
    ["rust.", "Rust"],
    ["amp.", "Drive"],
    ["cmp.", "Comp"],
  ]),
];

export function installMock(): void {
  let phase = 0;
  installMockBridge({
    product: "Kestrune Glitchen",
    slug: "glitchen",
    parameters,
    factoryPresets: [
      "Bell Ring",
      "Broken Speaker",
      "Console Toy",
      "Contact Crackle",
      "Country Squish",
      "Crunch Rhythm",
      "Dark Warmth",
      "Drum Smash",
      "Edge of Breakup",
      "Glue Bus",
      "Init",
      "Lead Mids",
      "Lo-Fi Amp",
      "Octave Fuzz Ring",
      "Oxide Burn",
      "Rust Blend",
      "Sampler Dust",
      "Slow Squeeze",
      "Ten Bit Grit",
      "Vocal Leveler",
      "Wobble Tremor",
    ],
    tick: (bridge) => {
      if (Math.round(bridge.plain("engine")) !== 4) return;
      const thr = -bridge.plain("cmp.sensitivity");
      const pts: number[] = [];
      for (let i = 0; i < 4; i++) {
        phase += 1;
        const beat = (phase % 96) / 96;
        const input = 0.05 + 0.7 * Math.exp(-beat * 7) + 0.05 * Math.random();
        const inDb = 20 * Math.log10(input);
        const over = Math.max(0, inDb - thr);
        const gain = -over * 0.75;
        pts.push(input, input * Math.pow(10, gain / 20), gain);
      }
      bridge.emit("compMeter", { pts, period: 0.005, thr });
    },
  });
}
