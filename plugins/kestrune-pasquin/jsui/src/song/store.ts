/** The song on the page: what the plug-in last sent, the edit in progress, the history and the play position. */
import { computed, signal } from "@preact/signals";
import { callNative, onEvent, reportFailure } from "@kestrune/jsui/bridge/backend";
import { choice } from "@kestrune/jsui/bridge/relays";
import { edition } from "../edition";
import { copySong, defaultSong, readSong, writeSong, type Song } from "./model";

export interface HistoryEntry {
  id: number;
  slot: number;
  label: string;
  on: boolean[];
  degree: number[];
}

export interface Position {
  step: number;
  playing: boolean;
  host: boolean;
  pattern: number;
  keys: number;
  held: number;
  clipBars: number;
}

export const song = signal<Song>(defaultSong());
/** Raised on every change of the song, the edit in progress included: the displays redraw from it. */
export const songVersion = signal(0);
export const undoCount = signal(0);
export const redoCount = signal(0);
export const history = signal<HistoryEntry[]>([]);
/** The steps that the last mutation changed, and when it came. */
export const flash = signal<{ steps: number[]; at: number }>({ steps: [], at: 0 });
export const position = signal<Position>({
  step: -1,
  playing: false,
  host: false,
  pattern: 0,
  keys: 0,
  held: 0,
  clipBars: 1,
});

const patternChoice = () => choice("pattern");

/** The pattern that the page edits and the actions work on. */
export const editedSlot = computed(() =>
  edition.patterns ? Math.min(7, Math.max(0, patternChoice().index.value)) : 0,
);

let working: Song | null = null;

/**
 * Starts an edit: later changes go to a copy that the page draws at once, and `finishEdit` hands it to the plug-in
 * as one undo step.
 */
export function beginEdit(): Song {
  working = copySong(song.peek());
  return working;
}

/** The song being drawn: the edit in progress, else the plug-in's. */
export function shownSong(): Song {
  return working ?? song.peek();
}

export function editChanged(): void {
  songVersion.value++;
}

export function finishEdit(): void {
  const edited = working;
  working = null;
  if (!edited) return;
  const text = writeSong(edited);
  // A click that changed nothing is no edit: it leaves the undo stack alone.
  if (text === writeSong(song.peek())) {
    songVersion.value++;
    return;
  }
  song.value = edited;
  songVersion.value++;
  callNative("pasquinSet", text, true)
    .then(() => undoCount.value++)
    .then(() => (redoCount.value = 0))
    .catch(reportFailure);
}

/** One whole edit in one go (a click, a choice): one undo step. */
export function edit(change: (song: Song) => void): void {
  change(beginEdit());
  finishEdit();
}

function takeSong(text: unknown, steps: unknown): void {
  const next = readSong(text);
  if (!next) return;
  // An edit in progress stays: it is the newest change and goes to the plug-in when it ends.
  song.value = next;
  songVersion.value++;
  const list = Array.isArray(steps) ? steps.filter((s): s is number => typeof s === "number") : [];
  if (list.length) flash.value = { steps: list, at: performance.now() };
}

function takeAnswer(answer: unknown): void {
  if (!answer || typeof answer !== "object") return; // an action that this edition does not run
  const a = answer as Record<string, unknown>;
  if (typeof a.song !== "string") return;
  takeSong(a.song, a.flash);
  if (typeof a.undo === "number") undoCount.value = a.undo;
  if (typeof a.redo === "number") redoCount.value = a.redo;
  if (Array.isArray(a.history)) history.value = a.history.filter(isEntry);
}

function isEntry(x: unknown): x is HistoryEntry {
  const e = x as HistoryEntry;
  return !!e && typeof e.id === "number" && typeof e.label === "string" && Array.isArray(e.on);
}

export type Verb = "dice" | "mutate" | "undo" | "redo" | "recall" | "history";

export function act(verb: Verb, argument = -1): Promise<void> {
  return callNative("pasquinAction", verb, argument).then(takeAnswer);
}

const readPosition = (x: unknown): Position | null => {
  if (!x || typeof x !== "object") return null;
  const a = x as Record<string, unknown>;
  const n = (k: string, fallback: number) => (typeof a[k] === "number" ? (a[k] as number) : fallback);
  return {
    step: n("step", -1),
    playing: a.playing === true,
    host: a.host === true,
    pattern: n("pattern", 0),
    keys: n("keys", 0),
    held: n("held", 0),
    clipBars: n("clipBars", 1),
  };
};

/** Asks for the song and its history, then follows the plug-in's events. */
export function followSong(): void {
  onEvent("pasquinSong", (payload) => {
    const p = payload as { song?: unknown; flash?: unknown } | null;
    if (p) takeSong(p.song, p.flash);
    // A song from elsewhere (a preset, an automatic mutation) may have moved the stacks and the history.
    act("history").catch(reportFailure);
  });
  onEvent("pasquinPos", (payload) => {
    const next = readPosition(payload);
    const now = position.peek();
    // The keep-alive repeats the same values: only a change redraws the playheads.
    if (next && (Object.keys(next) as (keyof Position)[]).some((k) => next[k] !== now[k]))
      position.value = next;
  });
  act("history").catch(reportFailure);
}
