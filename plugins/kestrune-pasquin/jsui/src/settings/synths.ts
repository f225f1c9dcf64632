/** Synthesiser profiles: which controllers are worth sending to a synthesiser, with their names. */
import { signal } from "@preact/signals";
import { callNative, NativeError } from "@kestrune/jsui/bridge/backend";
import { slider } from "@kestrune/jsui/bridge/relays";

export type Target = [number, string];

export interface SynthProfile {
  name: string;
  targets: Target[];
}

export const highestController = 119;
export const maxTargets = 32;
export const maxProfiles = 32;

/** Profiles of our own on the controllers that the MIDI standard defines, for any synthesiser that follows it. */
export const builtInProfiles: SynthProfile[] = [
  {
    name: "Sound controllers",
    targets: [
      [74, "Brightness"],
      [71, "Resonance"],
      [73, "Attack"],
      [72, "Release"],
      [75, "Decay"],
      [70, "Variation"],
      [76, "Vibrato rate"],
      [77, "Vibrato depth"],
      [78, "Vibrato delay"],
    ],
  },
  {
    name: "Filter synth",
    targets: [
      [74, "Cutoff"],
      [71, "Resonance"],
      [1, "Modulation"],
      [5, "Glide time"],
      [73, "Attack"],
      [75, "Decay"],
      [72, "Release"],
    ],
  },
  {
    name: "Performance",
    targets: [
      [1, "Modulation"],
      [11, "Expression"],
      [7, "Volume"],
      [10, "Pan"],
      [5, "Glide time"],
      [2, "Breath"],
      [4, "Foot"],
    ],
  },
  {
    name: "Effects sends",
    targets: [
      [91, "Reverb"],
      [93, "Chorus"],
      [94, "Detune"],
      [92, "Tremolo"],
      [95, "Phaser"],
    ],
  },
];

export const selectedProfile = signal<SynthProfile | null>(null);
export const customProfiles = signal<SynthProfile[]>([]);

function readProfile(x: unknown): SynthProfile | null {
  if (!x || typeof x !== "object") return null;
  const o = x as Record<string, unknown>;
  if (typeof o.name !== "string" || !o.name.trim()) return null;
  const targets = Array.isArray(o.targets)
    ? o.targets.filter(
        (t): t is Target => Array.isArray(t) && typeof t[0] === "number" && typeof t[1] === "string",
      )
    : [];
  return { name: o.name, targets };
}

function readProfileText(text: unknown): SynthProfile | null {
  if (typeof text !== "string" || !text) return null;
  try {
    return readProfile(JSON.parse(text));
  } catch {
    return null;
  }
}

function readProfileList(text: unknown): SynthProfile[] {
  if (typeof text !== "string") return [];
  try {
    const list: unknown = JSON.parse(text);
    return Array.isArray(list) ? list.map(readProfile).filter((p): p is SynthProfile => p !== null) : [];
  } catch {
    return [];
  }
}

export async function loadSynths(): Promise<void> {
  const answer = (await callNative("synthGet")) as { selected?: unknown; custom?: unknown } | null;
  selectedProfile.value = readProfileText(answer?.selected);
  customProfiles.value = readProfileList(answer?.custom);
}

function setController(id: string, number: number): void {
  const relay = slider(id);
  relay.beginGesture();
  relay.set(relay.toNormalised(number));
  relay.endGesture();
}

/** Picks a profile: the CC lanes take its first two controllers. */
export async function selectProfile(profile: SynthProfile | null): Promise<void> {
  if (profile) {
    const [first, second] = profile.targets;
    if (first) setController("cc1", first[0]);
    if (second) setController("cc2", second[0]);
  }
  const answer = await callNative("synthSelect", profile ? JSON.stringify(profile) : "");
  selectedProfile.value = readProfileText(answer);
}

/** Stores the user's profiles; answers them as the plug-in kept them. */
export async function saveCustomProfiles(list: SynthProfile[]): Promise<void> {
  const answer = await callNative("synthSaveCustom", JSON.stringify(list));
  const stored = readProfileList(answer);
  customProfiles.value = stored;
  if (stored.length < list.length)
    throw new NativeError("Some profiles could not be kept: names must differ.");
}

/** The name a profile gives a controller number, if it names it. */
export function controllerName(number: number): string {
  const profile = selectedProfile.value;
  const named = profile?.targets.find((t) => t[0] === number);
  return named ? named[1] : "";
}
