/** The development stand-in for Kestrune Talvik's plug-in side: every parameter in the plug-in's order. */
import {
  emitMockHeaderTools,
  installMockBridge,
  mockBandSplit,
  mockBipolar,
  mockChoice,
  mockDecibels,
  mockDivisions,
  mockEq,
  mockHeaderNatives,
  mockText,
  mockToggle,
  mockUnit,
  percent,
  type MockEmitter,
  type MockParameter,
} from "@kestrune/jsui/mock/mockBridge";
import { chainOrderName } from "./chainOrder";

const divisions = mockDivisions;
const toggle = mockToggle;
const pick = mockChoice;
const db = mockDecibels;
const bipolar = mockBipolar;
const hertz = (id: string, name: string, start: number, end: number, centre: number, initial: number) =>
  ({ id, name, kind: "slider", start, end, centre, initial, text: mockText.hertz }) satisfies MockParameter;
const unit = mockUnit;
const ms = (id: string, name: string, start: number, end: number, centre: number, initial: number) =>
  ({ id, name, kind: "slider", start, end, centre, initial, text: mockText.ms }) satisfies MockParameter;

const parameters: MockParameter[] = [
  db("ingain", "Input", -24, 12),
  db("outgain", "Output", -24, 12),
  toggle("on", "On", 1),
  toggle("gln.on", "Glitchen On", 1),
  pick("gln.engine", "Glitchen Engine", ["Ring Mod", "Crasher", "Rust", "Drive", "Comp"]),
  db("gln.level", "Glitchen Level", -12, 12),
  percent("gln.mix", "Glitchen Mix", 50),
  percent("gln.crush.bits", "Glitchen Crasher Bits", 35),
  percent("gln.crush.rate", "Glitchen Crasher Rate", 30),
  percent("gln.crush.lp", "Glitchen Crasher Filter", 45),
  percent("gln.crush.jitter", "Glitchen Crasher Jitter", 0),
  percent("gln.ring.freq", "Glitchen Ring Freq", 40),
  percent("gln.ring.tweak", "Glitchen Ring Tweak", 0),
  percent("gln.ring.lp", "Glitchen Ring High Cut", 60),
  bipolar("gln.ring.rect", "Glitchen Ring Rectify"),
  pick("gln.ring.mode", "Glitchen Ring Mode", ["Wobble", "Octave"]),
  percent("gln.rust.grind", "Glitchen Rust Grind", 50),
  pick("gln.rust.mode", "Glitchen Rust Mode", ["Oxide", "Contact"]),
  percent("gln.amp.drive", "Glitchen Drive Gain", 35),
  percent("gln.amp.mids", "Glitchen Drive Mids", 0),
  percent("gln.amp.bit", "Glitchen Drive Bit", 50),
  bipolar("gln.amp.tone", "Glitchen Drive Tone"),
  toggle("mod.on", "Modulation On", 1),
  pick("mod.engine", "Modulation Engine", ["Tape", "Tremolo", "Chorus", "Phaser", "Filter", "Pitch"], 1),
  db("mod.level", "Modulation Level", -12, 12),
  percent("mod.mix", "Modulation Mix", 40),
  percent("mod.tape.sat", "Modulation Tape Saturation", 35),
  percent("mod.tape.flutter", "Modulation Tape Flutter", 25),
  percent("mod.tape.wear", "Modulation Tape Wear", 30),
  percent("mod.tape.noise", "Modulation Tape Noise", 0),
  toggle("mod.tape.stereo", "Modulation Tape Stereo", 1),
  percent("mod.trem.amount", "Modulation Tremolo Amount", 50),
  unit("mod.trem.rate", "Modulation Tremolo Rate", 0.5, (v) => `${Math.round(2000 * Math.pow(0.005, v))} ms`),
  toggle("mod.trem.sync", "Modulation Tremolo Sync"),
  percent("mod.trem.shape", "Modulation Tremolo Shape", 50),
  percent("mod.trem.tube", "Modulation Tremolo Tube", 0),
  { ...hertz("mod.chorus.rate", "Modulation Chorus Rate", 0.05, 8, 1, 0.6), text: mockText.rate },
  percent("mod.chorus.depth", "Modulation Chorus Depth", 45),
  {
    id: "mod.chorus.phase",
    name: "Modulation Chorus Phase",
    kind: "slider",
    start: 0,
    end: 180,
    interval: 1,
    initial: 110,
    text: mockText.degrees,
  },
  { ...hertz("mod.phase.rate", "Modulation Phaser Rate", 0.03, 8, 1, 0.35), text: mockText.rate },
  percent("mod.phase.depth", "Modulation Phaser Depth", 75),
  percent("mod.filter.freq", "Modulation Filter Freq", 48.7),
  percent("mod.filter.q", "Modulation Filter Q", 58),
  percent("mod.filter.range", "Modulation Filter Range", 61),
  unit("mod.filter.time", "Modulation Filter Time", 0.5, (v) => divisions[Math.round(v * 14)] ?? ""),
  toggle("mod.filter.sync", "Modulation Filter Sync"),
  pick("mod.filter.wave", "Modulation Filter Wave", ["Triangle", "Ramp", "Square"]),
  toggle("mod.filter.stereo", "Modulation Filter Stereo"),
  toggle("dly.on", "Delay On", 1),
  unit("dly.ltime", "Delay Left Time", 5 / 14, (v) => divisions[14 - Math.round(v * 14)] ?? ""),
  unit("dly.rtime", "Delay Right Time", 5 / 14, (v) => divisions[14 - Math.round(v * 14)] ?? ""),
  toggle("dly.sync", "Delay Sync L/R", 1),
  toggle("dly.timeunit", "Delay Time Unit"),
  pick("dly.dtype", "Delay Type", ["Normal", "Wide", "Ping Pong"]),
  percent("dly.fb", "Delay Feedback", 35),
  db("dly.level", "Delay Level", -12, 12),
  percent("dly.mix", "Delay Mix", 35),
  percent("dly.tape", "Delay Wear", 0),
  percent("dly.flutter", "Delay Flutter", 0),
  percent("dly.mod", "Delay Drift", 0),
  percent("dly.phaser", "Delay Phaser", 0),
  hertz("dly.locut", "Delay Low Cut", 20, 1200, 120, 20),
  hertz("dly.hicut", "Delay High Cut", 1200, 20000, 4000, 20000),
  toggle("rev.on", "Reverb On", 1),
  pick("rev.engine", "Reverb Engine", ["Spring", "Shimmer", "Studio", "Simple"], 2),
  db("rev.level", "Reverb Level", -12, 12),
  percent("rev.mix", "Reverb Mix", 30),
  percent("rev.space.decay", "Reverb Shimmer Decay", 60),
  pick("rev.space.octave", "Reverb Shimmer Octave", ["-1 Oct", "0", "+1 Oct"], 2),
  hertz("rev.space.locut", "Reverb Shimmer Low Cut", 20, 1000, 150, 100),
  hertz("rev.space.hicut", "Reverb Shimmer High Cut", 1000, 20000, 5000, 9000),
  percent("rev.space.damping", "Reverb Shimmer Damping", 40),
  percent("rev.spring.decay", "Reverb Spring Decay", 50),
  percent("rev.spring.tension", "Reverb Spring Tension", 50),
  hertz("rev.spring.locut", "Reverb Spring Low Cut", 20, 1000, 150, 100),
  hertz("rev.spring.hicut", "Reverb Spring High Cut", 1000, 20000, 5000, 6000),
  pick(
    "chain.order",
    "Chain Order",
    Array.from({ length: 24 }, (_, i) => chainOrderName(i)),
  ),
  percent("rev.studio.decay", "Reverb Studio Decay", 50),
  percent("rev.studio.size", "Reverb Studio Size", 50),
  ms("rev.studio.predelay", "Reverb Studio Pre-delay", 0, 250, 40, 10),
  percent("rev.studio.damping", "Reverb Studio Damping", 40),
  hertz("rev.studio.locut", "Reverb Studio Low Cut", 20, 1000, 150, 60),
  hertz("rev.studio.hicut", "Reverb Studio High Cut", 1000, 20000, 5000, 12000),
  bipolar("gln.tone", "Glitchen Tone"),
  bipolar("mod.tone", "Modulation Tone"),
  bipolar("rev.tone", "Reverb Tone"),
  percent("rev.simple.amount", "Reverb Simple Amount", 50),
  { ...ms("mod.trem.attack", "Modulation Tremolo Attack", 0, 4, 0.5, 0), text: mockText.seconds },
  ...mockEq(),
  { ...db("gln.cmp.sensitivity", "Glitchen Comp Sensitivity", 0, 60, 20) },
  {
    id: "gln.cmp.ratio",
    name: "Glitchen Comp Ratio",
    kind: "slider",
    start: 0,
    end: 9,
    interval: 1,
    initial: 4,
    text: (v) => `${[1, 1.5, 2, 3, 4, 6, 8, 10, 20, 100][Math.round(v)]}:1`,
  },
  ms("gln.cmp.attack", "Glitchen Comp Attack", 0.01, 900, 6, 2),
  ms("gln.cmp.release", "Glitchen Comp Release", 1, 2000, 20, 50),
  db("gln.cmp.gain", "Glitchen Comp Makeup", -12, 36),
  toggle("gln.cmp.scfilter", "Glitchen Comp SC Filter"),
  toggle("gln.cmp.automakeup", "Glitchen Comp Auto Makeup"),
  { ...db("mod.pitch.high", "Modulation Pitch High", -24, 24, -12), text: mockText.semitones },
  { ...db("mod.pitch.low", "Modulation Pitch Low", -24, 24, -12), text: mockText.semitones },
  toggle("mod.pitch.link", "Modulation Pitch Link", 1),
  pick(
    "mod.pitch.wave",
    "Modulation Pitch Wave",
    Array.from({ length: 24 }, (_, k) => `Wave ${k + 1}`),
  ),
  pick("mod.pitch.rate", "Modulation Pitch Rate", divisions),
  ...mockBandSplit([
    ["gln.ring.", "Ring Mod"],
    ["gln.crush.", "Crasher"],
    ["gln.rust.", "Rust"],
    ["gln.amp.", "Drive"],
    ["gln.cmp.", "Comp"],
    ["mod.tape.", "Tape"],
    ["mod.trem.", "Tremolo"],
    ["mod.chorus.", "Chorus"],
    ["mod.phase.", "Phaser"],
    ["mod.filter.", "Filter"],
    ["mod.pitch.", "Pitch"],
    ["rev.spring.", "Spring"],
    ["rev.space.", "Shimmer"],
    ["rev.studio.", "Studio"],
    ["rev.simple.", "Simple"],
  ]),
  pick("eq.pos", "EQ Position", ["Pre", "Post"]),
  toggle("rev.spring.amp", "Reverb Spring Amp"),
];

const categories = ["Ambient", "Experimental", "Lo-Fi", "Rhythmic", "Studio", "Vintage"];
const factoryPresets = [
  "Chorus",
  "Delay and Reverb",
  "Init",
  ...categories.flatMap((c) => ["Drift", "Glass", "Low Sun"].map((n) => `${c} - ${n}`)),
];

export function installMock(): void {
  let beat = 0;
  let strikes = 0;
  // The natives answer later, once the bridge is there.
  let bridge: MockEmitter | undefined;
  const plain = (id: string) => bridge?.plain(id) ?? 0;
  bridge = installMockBridge({
    product: "Kestrune Talvik",
    slug: "talvik",
    parameters,
    factoryPresets,
    natives: {
      getDelayTimesMs: () => {
        const time = (id: string) => {
          const v = plain(id);
          return plain("dly.timeunit") > 0.5
            ? 62.5 * Math.pow(48, v)
            : (60000 / 120) * 4 * Math.pow(0.5, Math.round((1 - v) * 14) / 2);
        };
        const left = time("dly.ltime");
        return [left, plain("dly.sync") > 0.5 ? left : time("dly.rtime")];
      },
      ...mockHeaderNatives,
    },
    tick: (emitter, seconds) => {
      beat = (beat + 0.022 * 2) % 1;
      if (beat < 0.044) strikes += 1;
      emitter.emit("delayMeter", { level: 0.2 + 0.7 * Math.exp(-beat * 6), strikes, bpm: 120 });
      emitter.emit("filterMod", { modL: Math.sin(seconds * 2), modR: Math.cos(seconds * 2) });
      emitter.emit("pitchMod", { semitones: -6 + 6 * Math.sin(seconds), phase: (seconds / 2) % 1 });
      emitMockHeaderTools(emitter, seconds);
      if (Math.round(emitter.plain("gln.engine")) === 4) {
        const thr = -emitter.plain("gln.cmp.sensitivity");
        const pts: number[] = [];
        for (let i = 0; i < 4; i++) {
          const input = 0.05 + 0.7 * Math.exp(-beat * 7) + 0.05 * Math.random();
          const over = Math.max(0, 20 * Math.log10(input) - thr);
          pts.push(input, input * Math.pow(10, (-over * 0.75) / 20), -over * 0.75);
        }
        emitter.emit("compMeter", { pts, period: 0.005, thr });
      }
    },
  });
}
