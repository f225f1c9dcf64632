/** The preset natives and the selection event. */
import { signal } from "@preact/signals";
import { callNative, NativeError, nativeExists, onEvent } from "./backend";

export type PresetKind = "factory" | "user";

export interface PresetStatus {
  factory: string[];
  user: string[];
  currentKind: PresetKind;
  currentName: string;
  modified: boolean;
}

const empty: PresetStatus = {
  factory: [],
  user: [],
  currentKind: "factory",
  currentName: "",
  modified: false,
};

export const presetStatus = signal<PresetStatus>(empty);

const strings = (x: unknown) => (Array.isArray(x) ? x.filter((e): e is string => typeof e === "string") : []);

function readStatus(answer: unknown): PresetStatus {
  if (!answer || typeof answer !== "object") throw new NativeError("The plug-in gave no preset list.");
  const a = answer as Record<string, unknown>;
  return {
    factory: strings(a.factory),
    user: strings(a.user),
    currentKind: a.currentKind === "user" ? "user" : "factory",
    currentName: typeof a.currentName === "string" ? a.currentName : "",
    modified: a.modified === true,
  };
}

/** Takes a status answer; an answer that reports a failure shows its message. */
async function run(name: string, ...args: unknown[]): Promise<void> {
  const answer = await callNative(name, ...args);
  presetStatus.value = readStatus(answer);
  const a = answer as Record<string, unknown>;
  if (a.ok === false)
    throw new NativeError(typeof a.error === "string" && a.error ? a.error : "That did not work.");
}

export const presets = {
  available: () => nativeExists("presetList"),
  list: () => run("presetList"),
  load: (kind: PresetKind, name: string) => run("presetLoad", kind, name),
  save: (name: string) => run("presetSave", "user", name),
  step: (count: number) => run("presetStep", count),
  remove: (name: string) => run("presetDelete", name),
  randomize: () => run("presetRandomize"),
};

/** Lists the presets now and again whenever the plug-in reports a change of selection. */
export function followPresets(onError: (error: unknown) => void): void {
  if (!presets.available()) return;
  presets.list().catch(onError);
  onEvent("presetSelection", () => presets.list().catch(onError));
}
