import { mountPage } from "@kestrune/jsui/page/mount";
import { EngineStrip } from "@kestrune/jsui/panels/EngineStrip";
import { modulationEngines } from "@kestrune/jsui/panels/modulation";

const groups = ["Tape", "Tremolo", "Chorus", "Phaser", "Filter", "Pitch"];
const byGroup: Record<string, string[]> = {
  Tape: ["Cassette Deck", "Seasick VHS", "Subtle Warmth", "Worn Reel"],
  Tremolo: ["Quarter Pulse", "Sixteenth Chop", "Slow Swell Trem", "Surf Amp Trem"],
  Chorus: ["Classic Chorus", "Detune Doubler", "Fast Brannet", "Wide Ensemble"],
  Phaser: ["Bubble Phase", "Funk Phase", "Jet Sweep", "Slow Swoosh"],
  Filter: ["Auto Wah", "Ramp Stepper", "Square Gate Filter", "Synced Wobble"],
  Pitch: ["Arp Steps", "Gentle Detune", "Octave Down", "Twelve String"],
};

export default function start(): void {
  mountPage({
    product: "Kestrune Modulation",
    module: "modulation",
    width: 206,
    height: 624,
    presetGroups: groups,
    presetCategories: Object.fromEntries(groups.flatMap((g) => byGroup[g]!.map((name) => [name, g]))),
    body: () => <EngineStrip module="" engines={modulationEngines} columns={3} />,
  });
}
