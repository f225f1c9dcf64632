import { mountPage } from "@kestrune/jsui/page/mount";
import { EngineStrip } from "@kestrune/jsui/panels/EngineStrip";
import { reverbEngines } from "@kestrune/jsui/panels/reverb";

const groups = ["Spring", "Shimmer", "Studio", "Simple"];
const byGroup: Record<string, string[]> = {
  Spring: ["Blackface Spring", "Dub Spring", "Loose Coil", "Short Tank", "Surf Drip"],
  Shimmer: ["Dim Shimmer", "Frozen Choir", "Octave Heaven", "Sub Bloom", "Unison Halo"],
  Studio: [
    "Bright Space",
    "Cathedral",
    "Concert Hall",
    "Dark Hall",
    "Drum Chamber",
    "Small Room",
    "Vocal Plate",
  ],
  Simple: ["Big and Simple", "Easy Room", "Just a Touch"],
};

export default function start(): void {
  mountPage({
    product: "Kestrune Reverb",
    module: "reverb",
    width: 206,
    height: 624,
    presetGroups: groups,
    presetCategories: Object.fromEntries(groups.flatMap((g) => byGroup[g]!.map((name) => [name, g]))),
    body: () => <EngineStrip module="" engines={reverbEngines} columns={2} />,
  });
}
