/** The page's side of the native bridge: initialisation data, native calls and events. */
import { getNativeFunction } from "juce-frontend";

type Listener = (payload: unknown) => void;

/** The values that the plug-in handed to the page under one name, before the page loaded. */
export function initialisationData(name: string): unknown[] {
  const values = window.__JUCE__?.initialisationData?.[name];
  return Array.isArray(values) ? values : [];
}

export function nativeExists(name: string): boolean {
  return initialisationData("__juce__functions").includes(name);
}

/** A failed call, with the text to show the user. */
export class NativeError extends Error {}

let failureShower: (error: unknown) => void = () => {};

/** Where failures of calls that no control waits for are shown (the page sets it once). */
export function showFailuresWith(show: (error: unknown) => void): void {
  failureShower = show;
}

export function reportFailure(error: unknown): void {
  failureShower(error);
}

const answerTimeoutMs = 8000;
const natives = new Map<string, (...args: unknown[]) => Promise<unknown>>();

/** Calls a native function of the plug-in and answers its result; fails with a readable message. */
export async function callNative(name: string, ...args: unknown[]): Promise<unknown> {
  if (!nativeExists(name)) throw new NativeError(`This build of the plug-in cannot do that (${name}).`);
  let native = natives.get(name);
  if (!native) {
    native = getNativeFunction(name);
    natives.set(name, native);
  }
  let timer = 0;
  const timeout = new Promise<never>((_, reject) => {
    timer = window.setTimeout(() => reject(new NativeError("The plug-in did not answer.")), answerTimeoutMs);
  });
  try {
    return await Promise.race([native(...args), timeout]);
  } finally {
    window.clearTimeout(timer);
  }
}

// One backend listener per event name; the kit's own list lets listeners leave again.
const listeners = new Map<string, Set<Listener>>();

/** Listens to an event that the plug-in sends; answers the function that stops listening. */
export function onEvent(name: string, listener: Listener): () => void {
  let set = listeners.get(name);
  if (!set) {
    const created = new Set<Listener>();
    listeners.set(name, created);
    window.__JUCE__?.backend?.addEventListener(name, (payload) => {
      for (const each of [...created]) each(payload);
    });
    set = created;
  }
  set.add(listener);
  return () => set.delete(listener);
}
