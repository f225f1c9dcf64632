import { useEffect } from "preact/hooks";
import { TunerButton } from "@kestrune/jsui/chrome/Tuner";
import { mountPage } from "@kestrune/jsui/page/mount";
import { EqHeaderButton } from "@kestrune/jsui/panels/eq";
import { followGrains } from "./grains";
import { LfoPanel } from "./lfo";
import { followLfo } from "./lfoModel";
import {
  DelaySection,
  FieldSection,
  GrainSection,
  MixerSection,
  PitchSection,
  ReverbSection,
  ToneSection,
} from "./sections";
import "./mirrel.css";

// A preset's category is the part of its name before " - "; names without one list under "Factory".
const groups = ["Clouds", "Experimental", "Harmonic", "Lo-Fi", "Rhythmic"];

function Body() {
  useEffect(() => {
    const stops = [followGrains(), followLfo()];
    return () => stops.forEach((stop) => stop());
  }, []);
  return (
    <>
      <div class="column column--left">
        <GrainSection />
        <PitchSection />
      </div>
      <div class="column column--centre">
        <FieldSection />
        <LfoPanel />
      </div>
      <div class="column column--right">
        <ToneSection />
        <DelaySection />
        <ReverbSection />
        <MixerSection />
      </div>
    </>
  );
}

export default function start(): void {
  mountPage({
    product: "Kestrune Mirrel",
    module: "mirrel",
    layout: "wide",
    width: 990,
    height: 563,
    presetGroups: groups,
    presetCategories: new Proxy({} as Record<string, string>, {
      get: (_, name) => (typeof name === "string" && name.includes(" - ") ? name.split(" - ")[0] : undefined),
      has: (_, name) => typeof name === "string" && name.includes(" - "),
    }),
    headerTools: () => (
      <>
        <EqHeaderButton positionTooltip="Before the grains (the dry signal too) or on the wet sum" />
        <TunerButton />
      </>
    ),
    body: () => <Body />,
  });
}
