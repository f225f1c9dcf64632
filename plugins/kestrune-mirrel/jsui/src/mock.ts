/** The development stand-in for Kestrune Mirrel's plug-in side: every parameter in the plug-in's order, the LFO
 * natives and a grain field that drifts like a busy patch. */
import {
  emitMockHeaderTools,
  installMockBridge,
  mockChoice,
  mockEq,
  mockHeaderNatives,
  mockText,
  mockToggle,
  mockUnit,
  percent,
  type MockEmitter,
  type MockParameter,
} from "@kestrune/jsui/mock/mockBridge";

const tempo = ["1/32", "1/16T", "1/16", "1/16.", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2T", "1/2"];
const tempoRows = [...tempo, "1/2.", "1/1", "1/1."];
const rateRows = ["1/128", "1/64T", "1/64", "1/32T", ...tempoRows];
const lfoRows = ["1/8", "1/4", "1/2", "1/1", "2", "4"];
const row = (rows: string[], x: number, falling = false) =>
  rows[Math.round((rows.length - 1) * (falling ? 1 - x : x))] ?? "";

const unit = mockUnit;
const toggle = mockToggle;
const pick = mockChoice;
const mixLevel = (v: number) => {
  const g = Math.pow(Math.max(v, 0) / 75, Math.log(Math.pow(10, 0.3)) / Math.log(4 / 3));
  if (g <= 0.0001) return "-inf dB";
  const d = Math.max(-100, 20 * Math.log10(g));
  return `${d > 0.05 ? "+" : ""}${d.toFixed(1)} dB`;
};
const filterText = (v: number) => {
  if (v >= 100) return "Open";
  const c = v / 100;
  const f =
    c <= 0.9
      ? 13000 * Math.pow(20 / 13000, 1 - c)
      : 6802 * Math.pow(86400 / 6802, Math.min((c - 0.9) / 0.07, 1));
  return f > 20000 ? "> 20 kHz" : mockText.hertz(f);
};
const routes = ["Dry/Wet", "Wet Only", "Dry Only"];

const parameters: MockParameter[] = [
  unit("size", "Size", 0.5, (v) => {
    const ms = 30 + 970 * Math.pow(v, 1 / 0.29155);
    return ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${Math.round(ms)} ms`;
  }),
  unit("density", "Rate", 7 / 18, (v) => row(rateRows, v, true)),
  percent("feedback", "Grain Feedback", 0),
  percent("stretch", "Stretch", 0),
  toggle("freeze", "Freeze"),
  percent("shape", "Shape", 55),
  percent("scatter", "Scatter", 25),
  percent("reverse", "Reverse", 25),
  percent("stereo", "Wide", 85),
  percent("mod", "Random Mod", 0),
  percent("bit", "Bit", 0),
  pick("scale", "Scale", ["Major", "Minor", "Pentatonic Major", "Pentatonic Minor", "Chromatic"]),
  pick("root", "Root", ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]),
  percent("plow", "Pitch Low", 0),
  percent("puni", "Pitch Unison", 100),
  percent("phigh", "Pitch High", 0),
  percent("pmix", "Pitch Mix", 100),
  unit("ltime", "Left Time", 0.357, (v) => row(tempoRows, v)),
  unit("rtime", "Right Time", 0.357, (v) => row(tempoRows, v)),
  toggle("dlink", "Delay Link", 1),
  toggle("dtsync", "Delay Sync", 1),
  pick("dtype", "Delay Type", ["Normal", "Wide", "Ping Pong"]),
  percent("dfb", "Delay Feedback", 30),
  percent("dmix", "Delay Mix", 30),
  {
    id: "decay",
    name: "Decay",
    kind: "slider",
    start: 0.5,
    end: 8,
    initial: 3,
    text: (v) => `${v.toFixed(2)} s`,
  },
  {
    id: "rlocut",
    name: "Reverb Low Cut",
    kind: "slider",
    start: 20,
    end: 800,
    centre: 180,
    initial: 70,
    text: mockText.hertz,
  },
  percent("rmix", "Reverb Mix", 30),
  { ...percent("dry", "Dry", 75), text: mixLevel },
  { ...percent("grains", "Grains", 65), text: mixLevel },
  toggle("mlink", "Mixer Link"),
  { ...percent("filter", "Filter", 100), text: filterText },
  percent("reso", "Reso", 0),
  percent("drive", "Drive", 35),
  toggle("on", "On", 1),
  unit("lforate", "Mod Rate", 0.3, (v) => row(lfoRows, v, true)),
  toggle("lfosync", "Mod Sync", 1),
  toggle("lfoon", "Mod On", 1),
  toggle("scaleon", "Scale On"),
  toggle("delon", "Delay On", 1),
  toggle("revon", "Reverb On", 1),
  {
    id: "level",
    name: "Level",
    kind: "slider",
    start: -24,
    end: 12,
    interval: 0.1,
    initial: 0,
    text: (v) => `${v.toFixed(1)} dB`,
  },
  pick("shapefamily", "Shape Family", ["Triangle", "Gaussian", "Sinc", "Spike"]),
  ...mockEq(),
  unit("offset", "Offset", 12 / 19, (v) => row(["0 ms", ...rateRows], v)),
  percent("chance", "Chance", 100),
  pick("droute", "Delay Routing", routes, 1),
  pick("rroute", "Reverb Routing", routes, 1),
  pick("stretchlen", "Stretch Length", ["1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars"], 4),
  pick("eq.pos", "EQ Position", ["Pre", "Post"]),
  toggle("loopsync", "Loop Sync", 1),
];

const defaultShape = JSON.stringify({
  version: 1,
  points: [
    { x: 0, y: 0, curve: -0.5, hold: false },
    { x: 0.25, y: 1, curve: 0.5, hold: false },
    { x: 0.5, y: 0, curve: -0.5, hold: false },
    { x: 0.75, y: -1, curve: 0.5, hold: false },
  ],
});

/** The knob texts that follow a switch, as the plug-in's formatKnobValue gives them. */
function knobText(bridge: MockEmitter, id: string, own: string): string {
  const plain = (p: string) => bridge.plain(p);
  if (id === "lforate" && plain("lfosync") <= 0.5) {
    const ms = 30 + 7970 * Math.pow(1 - plain("lforate"), 1 / 0.32911);
    return ms >= 100 ? `${Math.round(ms)} ms` : `${ms.toFixed(1)} ms`;
  }
  if ((id === "ltime" || id === "rtime") && plain("dtsync") <= 0.5) {
    const ms = 20 + 1980 * Math.pow(plain(plain("dlink") >= 0.5 ? "ltime" : id), 1 / 0.35436);
    return ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${Math.round(ms)} ms`;
  }
  return own;
}

export function installMock(): void {
  const options = new URLSearchParams(location.search);
  let breakpoints = defaultShape;
  let routing = options.has("routes")
    ? JSON.stringify([
        { paramId: "filter", amount: -0.6 },
        { paramId: "size", amount: 0.35 },
        { paramId: "pmix", amount: 0.8 },
      ])
    : "[]";
  let phase = 0;
  let spawn = 0;
  let sent = false;
  // The natives answer later, once the bridge is there.
  let bridge: MockEmitter | undefined;
  bridge = installMockBridge({
    product: "Kestrune Mirrel",
    slug: "mirrel",
    parameters,
    factoryPresets: [
      "Init",
      "Clouds - Fog Bank",
      "Clouds - Ice Veil",
      "Harmonic - Octave Choir",
      "Rhythmic - Stutter Grid",
    ],
    tickMs: 33,
    natives: {
      ...mockHeaderNatives,
      formatKnobValue: ([id]) => {
        const p = parameters.find((q) => q.id === id);
        if (!bridge || !p?.text) return "";
        return knobText(bridge, p.id, p.text(bridge.plain(p.id)));
      },
      lfoGetBreakpoints: () => breakpoints,
      lfoSetBreakpoints: ([text]) => {
        breakpoints = String(text ?? "");
        return true;
      },
      lfoRoutingGet: () => routing,
      lfoRoutingSet: ([text]) => {
        routing = String(text ?? "");
        return true;
      },
      loopExport: () => bridge !== undefined && bridge.plain("freeze") > 0.5,
    },
    tick: (emitter, seconds) => {
      const frozen = emitter.plain("freeze") > 0.5;
      emitter.emit("grainTempo", { bpm: 120, loopWaiting: frozen && seconds % 4 < 0.6 });
      phase = (phase + 0.033 / 2) % 1;
      emitter.emit("lfoPhase", phase);
      emitMockHeaderTools(emitter, seconds);
      const grains: number[][] = [];
      // Grains a second, and the layers that a busy patch has.
      const rate = Math.max(24, 1 + 199 * Math.pow(emitter.plain("density"), 1 / 0.2394));
      spawn += rate * 0.033;
      const scatter = emitter.plain("scatter") / 100;
      const reverse = emitter.plain("reverse") / 100;
      for (; spawn >= 1 && grains.length < 48; spawn -= 1) {
        const layer = Math.random();
        const octaves = layer < 0.15 ? -1 : layer > 0.8 ? 1 : layer > 0.7 ? 0.583 : 0;
        grains.push([
          octaves + (Math.random() - 0.5) * 0.04,
          (Math.random() * 2 - 1) * (emitter.plain("stereo") / 100),
          0.35 + Math.random() * 0.6,
          0.05 + Math.random() * 0.3,
          Math.random() < reverse ? 1 : 0,
          (Math.random() * 2 - 1) * scatter,
        ]);
      }
      const level = 0.25 + 0.2 * Math.sin(seconds * 1.7) + 0.1 * Math.random();
      emitter.emit("grainCosmos", { grains, level, dry: 0.3 + 0.15 * Math.sin(seconds * 2.3) });
      if (!sent) {
        sent = true;
        emitter.emit("lfoBreakpoints", breakpoints);
        emitter.emit("lfoRouting", routing);
      }
    },
  });
}
