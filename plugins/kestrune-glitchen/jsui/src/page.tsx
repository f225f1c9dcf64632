import { mountPage } from "@kestrune/jsui/page/mount";
import { EngineStrip } from "@kestrune/jsui/panels/EngineStrip";
import { glitchenEngines } from "@kestrune/jsui/panels/glitchen";

const groups = ["Ring Mod", "Crasher", "Rust", "Drive", "Comp"];
const byGroup: Record<string, string[]> = {
  "Ring Mod": ["Bell Ring", "Octave Fuzz Ring", "Wobble Tremor"],
  Crasher: ["Broken Speaker", "Console Toy", "Sampler Dust", "Ten Bit Grit"],
  Rust: ["Contact Crackle", "Oxide Burn", "Rust Blend"],
  Drive: ["Crunch Rhythm", "Dark Warmth", "Edge of Breakup", "Lead Mids", "Lo-Fi Amp"],
  Comp: ["Country Squish", "Drum Smash", "Glue Bus", "Slow Squeeze", "Vocal Leveler"],
};

export default function start(): void {
  mountPage({
    product: "Kestrune Glitchen",
    module: "glitchen",
    width: 206,
    height: 624,
    presetGroups: groups,
    presetCategories: Object.fromEntries(groups.flatMap((g) => byGroup[g]!.map((name) => [name, g]))),
    body: () => <EngineStrip module="" engines={glitchenEngines} columns={3} />,
  });
}
