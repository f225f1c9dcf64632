/** The development stand-in for Kestrune Modulation's plug-in side. */
import {
  installMockBridge,
  mockBandSplit,
  mockBipolar,
  mockDecibels,
  mockDivisions,
  mockUnit,
  mockText,
  percent,
  type MockParameter,
} from "@kestrune/jsui/mock/mockBridge";

const waveGroups = ["Basic", "Glide", "Random", "Experimental"];
const waveNames = [
  ["Sine", "Triangle", "Ramp Up", "Ramp Down", "Square", "Pulse"],
  ["Rise & Hold", "Fall & Hold", "Swoop", "Glide Steps", "Bounce", "Dive"],
  ["Steps 8", "Steps 16", "Octaves", "Arp Major", "Arp Minor", "Fifths"],
  ["Stairs Up", "Stairs Down", "Stutter", "Wander", "Spiral", "Saw Burst"],
];

/** Plausible wave shapes for the picture, not the plug-in's own tables. */
function wave(k: number, x: number): number {
  const tri = 1 - Math.abs(2 * x - 1);
  const shapes: ((x: number) => number)[] = [
    (x) => 0.5 - 0.5 * Math.cos(2 * Math.PI * x),
    () => tri,
    (x) => x,
    (x) => 1 - x,
    (x) => (x < 0.5 ? 1 : 0),
    (x) => (x < 0.25 ? 1 : 0),
  ];
  const group = Math.floor(k / 6);
  const f = shapes[k % 6]!;
  if (group === 0) return f(x);
  if (group === 1) return Math.min(1, f(x) * 1.4) ** 1.5;
  if (group === 2) return Math.floor(f(x) * (4 + (k % 6))) / (4 + (k % 6));
  return Math.abs(Math.sin(2 * Math.PI * x * (1 + (k % 3)))) * f(x);
}

const parameters: MockParameter[] = [
  { id: "on", name: "On", kind: "toggle", initial: 1 },
  {
    id: "engine",
    name: "Engine",
    kind: "choice",
    initial: 1,
    choices: ["Tape", "Tremolo", "Chorus", "Phaser", "Filter", "Pitch"],
  },
  percent("mix", "Mix", 40),
  percent("tape.sat", "Tape Saturation", 35),
  percent("tape.flutter", "Tape Flutter", 25),
  percent("tape.wear", "Tape Wear", 30),
  percent("tape.noise", "Tape Noise", 0),
  { id: "tape.stereo", name: "Tape Stereo", kind: "toggle", initial: 1 },
  percent("trem.amount", "Tremolo Amount", 50),
  mockUnit("trem.rate", "Tremolo Rate", 0.5, (v) => `${Math.round(2000 * Math.pow(0.005, v))} ms`),
  { id: "trem.sync", name: "Tremolo Sync", kind: "toggle", initial: 0 },
  percent("trem.shape", "Tremolo Shape", 50),
  percent("trem.tube", "Tremolo Tube", 0),
  {
    id: "chorus.rate",
    name: "Chorus Rate",
    kind: "slider",
    start: 0.05,
    end: 8,
    centre: 1,
    initial: 0.6,
    text: mockText.rate,
  },
  percent("chorus.depth", "Chorus Depth", 45),
  {
    id: "chorus.phase",
    name: "Chorus Phase",
    kind: "slider",
    start: 0,
    end: 180,
    interval: 1,
    initial: 110,
    text: mockText.degrees,
  },
  {
    id: "phase.rate",
    name: "Phaser Rate",
    kind: "slider",
    start: 0.03,
    end: 8,
    centre: 1,
    initial: 0.35,
    text: mockText.rate,
  },
  percent("phase.depth", "Phaser Depth", 75),
  {
    id: "filter.freq",
    name: "Filter Freq",
    kind: "slider",
    start: 0,
    end: 100,
    interval: 0.1,
    initial: 48.7,
    text: (v) => mockText.hertz(200 * Math.pow(8, Math.pow(v / 100, 0.8))),
  },
  percent("filter.q", "Filter Q", 58),
  percent("filter.range", "Filter Range", 61),
  {
    id: "filter.time",
    name: "Filter Time",
    kind: "slider",
    interval: 0.0001,
    initial: 0.5,
    text: (v) => mockDivisions[Math.round(v * 14)] ?? "",
  },
  { id: "filter.sync", name: "Filter Sync", kind: "toggle", initial: 0 },
  {
    id: "filter.wave",
    name: "Filter Wave",
    kind: "choice",
    initial: 0,
    choices: ["Triangle", "Ramp", "Square"],
  },
  { id: "filter.stereo", name: "Filter Stereo", kind: "toggle", initial: 0 },
  mockBipolar("tone", "Tone"),
  {
    id: "trem.attack",
    name: "Tremolo Attack",
    kind: "slider",
    start: 0,
    end: 4,
    centre: 0.5,
    initial: 0,
    text: mockText.seconds,
  },
  mockDecibels("level", "Level", -12, 12),
  {
    id: "pitch.high",
    name: "Pitch High",
    kind: "slider",
    start: -24,
    end: 24,
    initial: -12,
    text: mockText.semitones,
  },
  {
    id: "pitch.low",
    name: "Pitch Low",
    kind: "slider",
    start: -24,
    end: 24,
    initial: -12,
    text: mockText.semitones,
  },
  { id: "pitch.link", name: "Pitch Link", kind: "toggle", initial: 1 },
  {
    id: "pitch.wave",
    name: "Pitch Wave",
    kind: "choice",
    initial: 0,
    choices: waveNames.flatMap((names, g) => names.map((n) => `${waveGroups[g]} - ${n}`)),
  },
  {
    id: "pitch.rate",
    name: "Pitch Rate",
    kind: "choice",
    initial: 4,
    choices: ["1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars"],
  },
  ...mockBandSplit([
    ["tape.", "Tape"],
    ["trem.", "Tremolo"],
    ["chorus.", "Chorus"],
    ["phase.", "Phaser"],
    ["filter.", "Filter"],
    ["pitch.", "Pitch"],
  ]),
];

export function installMock(): void {
  installMockBridge({
    product: "Kestrune Modulation",
    slug: "modulation",
    parameters,
    factoryPresets: [
      "Arp Steps",
      "Auto Wah",
      "Bubble Phase",
      "Cassette Deck",
      "Classic Chorus",
      "Detune Doubler",
      "Fast Brannet",
      "Funk Phase",
      "Gentle Detune",
      "Init",
      "Jet Sweep",
      "Octave Down",
      "Quarter Pulse",
      "Ramp Stepper",
      "Seasick VHS",
      "Sixteenth Chop",
      "Slow Swell Trem",
      "Slow Swoosh",
      "Square Gate Filter",
      "Subtle Warmth",
      "Surf Amp Trem",
      "Synced Wobble",
      "Twelve String",
      "Wide Ensemble",
      "Worn Reel",
    ],
    natives: {
      getPitchWaves: () => ({
        categories: waveGroups,
        waves: waveNames.flat().map((name, k) => ({
          name,
          category: waveGroups[Math.floor(k / 6)],
          stepped: k === 4 || k === 5 || (k >= 12 && k <= 20),
          points: Array.from({ length: 96 }, (_, m) => wave(k, (m + 0.5) / 96)),
        })),
      }),
    },
    tick: (bridge, seconds) => {
      const lfo = Math.sin(2 * Math.PI * 0.7 * seconds);
      bridge.emit("filterMod", { modL: lfo, modR: -lfo });
      const phase = (seconds / 2) % 1;
      const k = Math.round(bridge.plain("pitch.wave"));
      const high = bridge.plain("pitch.high");
      const low = bridge.plain("pitch.link") > 0.5 ? high : bridge.plain("pitch.low");
      bridge.emit("pitchMod", { semitones: low + wave(k, phase) * (high - low), phase });
    },
  });
}
