/** The live spectrum after the EQ in use: open while any display on the page wants it. */
import { signal } from "@preact/signals";
import { callNative, nativeExists, onEvent, reportFailure } from "./backend";

/** The levels in dB of 160 points, log-spaced from 20 Hz to 20 kHz; empty while closed. */
export const spectrumLevels = signal<number[]>([]);
export const spectrumLowHz = 20;
export const spectrumHighHz = 20000;

let users = 0;
let stopListening: (() => void) | null = null;

function setOpen(open: boolean): void {
  if (nativeExists("eqSpectrumSetOpen")) callNative("eqSpectrumSetOpen", open).catch(reportFailure);
}

function sameLevels(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((level, i) => level === b[i]);
}

/** Asks for the spectrum while the caller lives; answers the function that gives it back. */
export function holdSpectrumFeed(): () => void {
  if (users++ === 0) {
    stopListening = onEvent("eqSpectrum", (payload) => {
      const db = (payload as { db?: unknown } | null)?.db;
      if (!Array.isArray(db)) return;
      const levels = db.map(Number);
      // A steady spectrum (silence among them) keeps its displays' pictures.
      if (!sameLevels(levels, spectrumLevels.peek())) spectrumLevels.value = levels;
    });
    setOpen(true);
  }
  let released = false;
  return () => {
    if (released) return;
    released = true;
    if (--users === 0) {
      stopListening?.();
      stopListening = null;
      spectrumLevels.value = [];
      setOpen(false);
    }
  };
}

/** The level at a frequency, interpolated between the points; the floor where there is none. */
export function spectrumAt(levels: readonly number[], hz: number, floor = -100): number {
  if (levels.length < 2) return floor;
  const x =
    (Math.log(Math.max(spectrumLowHz, hz) / spectrumLowHz) / Math.log(spectrumHighHz / spectrumLowHz)) *
    (levels.length - 1);
  const i = Math.min(levels.length - 2, Math.floor(x));
  const f = x - i;
  return levels[i]! * (1 - f) + levels[i + 1]! * f;
}
