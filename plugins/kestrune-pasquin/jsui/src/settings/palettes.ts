/** The twelve lane palettes: one colour per lane, by lane index (notes, velocity, length, chance, octave, ratchet,
 * CC 1, CC 2). Mid-light colours, so that one set reads on the dark and on the light ground. */
import { signal } from "@preact/signals";
import { callNative, nativeExists, reportFailure } from "@kestrune/jsui/bridge/backend";
import { theme } from "@kestrune/jsui/page/theme";
import { edition } from "../edition";

export interface LanePalette {
  name: string;
  colours: string[];
}

export const lanePalettes: LanePalette[] = [
  {
    name: "Kestrune",
    colours: ["#c3e45c", "#ff9d5c", "#5cc8ff", "#b18cff", "#ff6f9f", "#ffd45c", "#4fd6c4", "#8fa8ff"],
  },
  {
    name: "Neon",
    colours: ["#39ff9c", "#ff3fa4", "#3fd2ff", "#c56bff", "#ffe03f", "#ff7a3f", "#3fffe0", "#7f8cff"],
  },
  {
    name: "Sunset",
    colours: ["#ffb45c", "#ff6f61", "#ff9fb1", "#c78bd6", "#ffd27a", "#e8765c", "#f5a06b", "#b07ad6"],
  },
  {
    name: "Ocean",
    colours: ["#5ce0d4", "#4fa8ff", "#7fc6ff", "#6f8cff", "#59d6a0", "#9fe0ff", "#3fb8c8", "#8aa4e8"],
  },
  {
    name: "Forest",
    colours: ["#9fd65c", "#d6b25c", "#6fc48b", "#b8a06b", "#7fd6b0", "#e0c07a", "#5cb87f", "#a8c46b"],
  },
  {
    name: "Candy",
    colours: ["#ff8fd0", "#8fd0ff", "#ffd08f", "#c4a6ff", "#8fffc4", "#ffa6a6", "#ffb8e8", "#a6e8ff"],
  },
  {
    name: "Graphite",
    colours: ["#d8e0e3", "#a8b6bc", "#bcc6ca", "#94a2a8", "#c8d2d6", "#8a989e", "#b0bcc1", "#9eacb2"],
  },
  {
    name: "Ember",
    colours: ["#ff7a45", "#ffb347", "#ff5f5f", "#ffd166", "#e8915c", "#ff8f70", "#f0a35c", "#d9774f"],
  },
  {
    name: "Arctic",
    colours: ["#9fe8ff", "#c8d8ff", "#8fd4e8", "#b4c4f0", "#a8f0e8", "#d4e4ff", "#7fc8e0", "#a4b8e8"],
  },
  {
    name: "Desert",
    colours: ["#e8c07a", "#d6946b", "#c8b48f", "#e0a87f", "#b8a07a", "#f0d49f", "#c89a6b", "#d8b88a"],
  },
  {
    name: "Orchid",
    colours: ["#d68fff", "#ff8fc8", "#a88fff", "#ff9fe0", "#c4a0ff", "#e88fd6", "#b49fff", "#f0a8e8"],
  },
  {
    name: "Signal",
    colours: ["#ffe14f", "#4fc3ff", "#ff5a5a", "#5ad67f", "#ff9f40", "#c080ff", "#40e0d0", "#f080b0"],
  },
];

export const paletteIndex = signal(0);

/** On the light ground each colour is taken darker, so that thin marks keep their contrast. */
function darker(hex: string): string {
  const n = parseInt(hex.slice(1), 16);
  const part = (shift: number) => Math.round(((n >> shift) & 255) * lightThemeShade);
  return `rgb(${part(16)}, ${part(8)}, ${part(0)})`;
}

const lightThemeShade = 0.68;

export function laneColours(): string[] {
  const colours = (lanePalettes[paletteIndex.value] ?? lanePalettes[0]!).colours;
  return theme.value === "light" ? colours.map(darker) : colours;
}

const readIndex = (x: unknown) =>
  typeof x === "number" && Number.isFinite(x)
    ? Math.min(lanePalettes.length - 1, Math.max(0, Math.round(x)))
    : 0;

export function loadPalette(): void {
  if (!edition.lanePalette || !nativeExists("paletteGet")) return;
  callNative("paletteGet")
    .then((answer) => (paletteIndex.value = readIndex(answer)))
    .catch(reportFailure);
}

export function choosePalette(index: number): void {
  paletteIndex.value = index;
  callNative("paletteSet", index)
    .then((answer) => (paletteIndex.value = readIndex(answer)))
    .catch(reportFailure);
}
