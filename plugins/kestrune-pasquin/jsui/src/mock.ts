/**
 * The development stand-in for the sequencer's plug-in side: parameters, the song natives with undo, redo and
 * history, a simple dice and mutation, the play position while Run is on, controller learn and the settings.
 * Query options beside the kit's: notes (a busier song), playing (the position runs from the start).
 */
import {
  installMockBridge,
  mockChoice,
  mockText,
  type MockEmitter,
  type MockParameter,
} from "@kestrune/jsui/mock/mockBridge";
import { edition, freeEdition } from "./edition";
import { defaultSong, readSong, repetitions, scaleIntervals, writeSong, type Song } from "./song/model";

const options = new URLSearchParams(location.search);
const percent = mockText.fraction;
const styleAmount = (v: number) => {
  const n = Math.round((v - 0.5) * 200);
  return n === 0 ? "Style" : `${n > 0 ? "+" : ""}${n} %`;
};
const whole = (id: string, name: string, start: number, end: number, initial: number): MockParameter => ({
  id,
  name,
  kind: "slider",
  start,
  end,
  interval: 1,
  initial,
  text: (v) => String(Math.round(v)),
});
const choiceOf = mockChoice;

const parameters: MockParameter[] = [
  { id: "run", name: "Run", kind: "toggle", initial: 1 },
  choiceOf(
    "rate",
    "Rate",
    ["1/4", "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32"],
    6,
  ),
  { id: "swing", name: "Swing", kind: "slider", initial: 0, text: (v) => `${Math.round(25 * v + 50)} %` },
  { id: "gate", name: "Gate", kind: "slider", start: 0.1, end: 2, centre: 1, initial: 1, text: percent },
  whole("transpose", "Transpose", -32, 32, 0),
  choiceOf("pattern", "Pattern", ["1", "2", "3", "4", "5", "6", "7", "8"], 0),
  choiceOf("style", "Style", ["Acid", "Acid 2", "Techno", "Bass", "Arp", "Melodic"], 0),
  { id: "variation", name: "Variation", kind: "slider", initial: 0.35, text: percent },
  { id: "density", name: "Fill", kind: "slider", initial: 0.5, text: styleAmount },
  { id: "jitter", name: "Jitter", kind: "slider", initial: 0.5, text: styleAmount },
  { id: "auto", name: "Auto-mutate", kind: "toggle", initial: 0 },
  choiceOf(
    "autoRate",
    "Auto-mutate Rate",
    ["Every half bar", "Every bar", "Every 2 bars", "Every 4 bars", "Every 8 bars"],
    2,
  ),
  whole("channel", "MIDI Channel", 1, 16, 1),
  whole("cc1", "CC 1 Number", 0, 119, 74),
  whole("cc2", "CC 2 Number", 0, 119, 71),
  choiceOf("direction", "Direction", ["Forward", "Reverse", "Ping-Pong", "Random"], 0),
  choiceOf("keys", "Keys", ["Off", "Transpose", "Gate"], 1),
  { id: "chain", name: "Chain", kind: "toggle", initial: 0 },
  whole("chainEnd", "Chain End", 1, 8, 1),
];

const factory = freeEdition
  ? [
      "Acid - Acid Rain",
      "Acid - Bunker Acid",
      "Arp - Night Flight",
      "Bass - Robot Funk",
      "Init",
      "Techno - Peak Time",
    ]
  : [
      "Acid - Black Ice",
      "Acid - Chatterbox",
      "Acid - Dub Acid",
      "Acid 2 - Bitter Pill",
      "Acid 2 - Smiley Face",
      "Arp - Aurora",
      "Arp - Night Flight",
      "Bass - Italo Drive",
      "Bass - Robot Funk",
      "Init",
      "Techno - Hydraulic",
      "Techno - Peak Time",
    ];

interface Entry {
  id: number;
  slot: number;
  label: string;
  pattern: string;
}

const laneNames = ["Notes", "Velocity", "Length", "Chance", "Octave", "Ratchet", "CC 1", "CC 2"];

function busySong(): Song {
  const song = defaultSong();
  const p = song.patterns[0]!;
  const line = [0, -1, 0, 3, -1, 0, 7, -1, 0, 5, -1, 2, 0, -1, 8, 7];
  line.forEach((d, s) => {
    for (const at of repetitions(s, 16)) {
      p.on[at] = d >= 0;
      p.degree[at] = Math.max(0, d);
      p.velocity[at] = s % 4 === 0 ? 1 : 0.62 + (s % 3) * 0.04;
      p.length[at] = [0.5, 0.45, 1, 0.55][s % 4]!;
      p.chance[at] = s % 4 === 0 ? 1 : 0.6 + (s % 5) * 0.08;
      p.octave[at] = s === 6 ? 1 : s === 11 ? -1 : 0;
      p.cc1[at] = 0.5 + 0.35 * Math.sin((s / 16) * 2 * Math.PI);
    }
  });
  p.lengths[2] = 12;
  p.lift[1] = 0.3;
  p.stepLocked[0]![0] = true;
  p.stepLocked[0]![8] = true;
  song.shown[6] = true;
  return song;
}

export function installMock(): void {
  let song = options.has("notes") ? busySong() : defaultSong();
  const undo: string[] = [];
  const redo: string[] = [];
  let entries: Entry[] = [];
  let nextId = 1;
  let flash: number[] = [];
  let palette = 0;
  let selected = "";
  let custom = "[]";
  let bridge: MockEmitter | null = null;

  const slot = () => (edition.patterns ? Math.round(bridge?.plain("pattern") ?? 0) : 0);
  const snapshot = () => {
    undo.push(writeSong(song));
    if (undo.length > 50) undo.shift();
    redo.length = 0;
  };
  const remember = (label: string) => {
    entries.push({ id: nextId++, slot: slot(), label, pattern: JSON.stringify(song.patterns[slot()]) });
    if (entries.length > 32) entries = entries.slice(-32);
  };
  const answer = () => ({
    song: writeSong(song),
    flash,
    undo: undo.length,
    redo: redo.length,
    history: entries.map((e) => {
      const p = JSON.parse(e.pattern) as Song["patterns"][number];
      const L = p.lengths[0]!;
      return { id: e.id, slot: e.slot, label: e.label, on: p.on.slice(0, L), degree: p.degree.slice(0, L) };
    }),
  });

  const dice = (lane: number) => {
    const p = song.patterns[slot()]!;
    const n = scaleIntervals(song.scale).length;
    const fill = bridge?.plain("density") ?? 0.5;
    const lanes = lane >= 0 ? [lane] : [0, 4, 1, 2, 3, 5, 6, 7].filter((l) => song.shown[l]);
    for (const l of lanes) {
      if (p.laneLocked[l]) continue;
      const L = p.lengths[l]!;
      let degree = 0;
      for (let s = 0; s < L; s++) {
        if (p.stepLocked[l]![s]) continue;
        const r = Math.random();
        const write = (key: keyof Song["patterns"][number], v: number | boolean) => {
          for (const at of repetitions(s, L))
            if (!p.stepLocked[l]![at]) (p[key] as (number | boolean)[])[at] = v;
        };
        if (l === 0) {
          degree = Math.max(0, Math.min(n + 2, degree + Math.round((Math.random() - 0.5) * 4)));
          if (s % 4 === 0 && Math.random() < 0.5) degree = 0;
          write("on", s % 4 === 0 || r < fill * 0.9);
          write("degree", degree);
        } else if (l === 1) write("velocity", s % 4 === 0 || r < 0.15 ? 1 : 0.62 + Math.random() * 0.06);
        else if (l === 2) write("length", r < 0.2 ? 1 : 0.35 + Math.random() * 0.3);
        else if (l === 3)
          write("chance", song.chanceGate ? (r < 0.8 ? 1 : 0) : s % 4 === 0 ? 1 : 0.5 + r * 0.5);
        else if (l === 4) write("octave", s % 16 !== 0 && r < 0.15 ? (Math.random() < 0.5 ? -1 : 1) : 0);
        else if (l === 5) write("ratchet", s % 4 !== 0 && r < 0.1 ? 2 : 1);
        else write(l === 6 ? "cc1" : "cc2", Math.round((0.5 + 0.35 * Math.sin(s / 3 + r)) * 1000) / 1000);
      }
    }
  };

  const mutate = () => {
    const p = song.patterns[slot()]!;
    const L = p.lengths[0]!;
    const notes = Array.from({ length: L }, (_, s) => s).filter((s) => p.on[s] && !p.stepLocked[0]![s]);
    const count = Math.max(1, Math.round((L * 0.5 - 1) * (bridge?.plain("variation") ?? 0.35) + 1));
    const chosen = notes.sort(() => Math.random() - 0.5).slice(0, count);
    for (const s of chosen) {
      const d = Math.max(0, p.degree[s]! + (Math.random() < 0.5 ? -1 : 2));
      for (const at of repetitions(s, L)) if (!p.stepLocked[0]![at]) p.degree[at] = d;
    }
    return chosen;
  };

  const act = (verb: string, argument: number): unknown => {
    if ((verb === "mutate" || verb === "recall") && freeEdition) return null;
    flash = [];
    if (verb === "dice") {
      snapshot();
      const last = entries.at(-1);
      const current = JSON.stringify(song.patterns[slot()]);
      if (!last || last.slot !== slot() || last.pattern !== current) remember("Before");
      dice(argument);
      const style = Math.round(bridge?.plain("style") ?? 0);
      remember(argument >= 0 ? `${laneNames[argument]} dice` : (parameters[6]!.choices![style] ?? "Acid"));
    } else if (verb === "mutate") {
      snapshot();
      if (argument !== 1) {
        const last = entries.at(-1);
        if (!last || last.pattern !== JSON.stringify(song.patterns[slot()])) remember("Before");
      }
      flash = mutate();
      if (argument !== 1) remember("Mutate");
    } else if (verb === "undo" || verb === "redo") {
      const [from, to] = verb === "undo" ? [undo, redo] : [redo, undo];
      const text = from.pop();
      if (text !== undefined) {
        to.push(writeSong(song));
        song = readSong(text) ?? song;
      }
    } else if (verb === "recall") {
      const entry = entries.find((e) => e.id === argument);
      if (entry) {
        snapshot();
        song.patterns[slot()] = JSON.parse(entry.pattern);
      }
    } else if (verb !== "history") return null;
    return answer();
  };

  let lastPosition = "";
  let keepAlive = 0;
  let learnLane = -1;
  let learnTimer = 0;
  const started = performance.now();
  bridge = installMockBridge({
    product: edition.product,
    slug: freeEdition ? "pasquin-free" : "pasquin",
    parameters,
    factoryPresets: factory,
    natives: {
      pasquinGet: () => writeSong(song),
      pasquinSet: ([text, undoable]) => {
        if (undoable) snapshot();
        song = readSong(text) ?? song;
        return true;
      },
      pasquinAction: ([verb, argument]) =>
        act(String(verb ?? ""), typeof argument === "number" ? argument : -1),
      pasquinMidiExport: () => !freeEdition,
      paletteGet: () => (edition.lanePalette ? palette : 0),
      paletteSet: ([index]) => {
        if (edition.lanePalette) palette = Math.min(11, Math.max(0, Math.round(Number(index) || 0)));
        return edition.lanePalette ? palette : 0;
      },
      synthGet: () => ({ selected, custom }),
      synthSelect: ([text]) => (selected = typeof text === "string" ? text : ""),
      synthSaveCustom: ([text]) => (custom = typeof text === "string" ? text : "[]"),
      ccLearn: ([lane]) => {
        window.clearTimeout(learnTimer);
        learnLane = lane === 0 || lane === 1 ? lane : -1;
        // A controller arrives a moment after learn is armed, as if the user turned a knob.
        if (learnLane >= 0)
          learnTimer = window.setTimeout(() => {
            const cc = learnLane === 0 ? 21 : 22;
            bridge?.set(learnLane === 0 ? "cc1" : "cc2", cc);
            bridge?.emit("pasquinLearn", { lane: learnLane, cc });
            learnLane = -1;
          }, 1500);
        return learnLane;
      },
    },
    tick: (b, seconds) => {
      const running = b.plain("run") > 0.5 && (options.has("playing") || seconds > 0.5);
      const stepsPerSecond = 8; // sixteenth notes at 120 BPM
      const next = JSON.stringify({
        step: running ? Math.floor(((performance.now() - started) / 1000) * stepsPerSecond) : -1,
        playing: running,
        host: false,
        pattern: slot(),
        keys: 0,
        held: 0,
        clipBars: song.patterns[slot()]!.lengths[0]! > 16 ? 2 : 1,
      });
      // Sent on a change and otherwise every 22nd tick, as the editor does.
      if (next === lastPosition && ++keepAlive < 22) return;
      lastPosition = next;
      keepAlive = 0;
      b.emit("pasquinPos", JSON.parse(next));
    },
  });
}
