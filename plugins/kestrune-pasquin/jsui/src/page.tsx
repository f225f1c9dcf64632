import { mountPage } from "@kestrune/jsui/page/mount";
import { PlayIcon } from "@kestrune/jsui/icons/icons";
import { edition } from "./edition";
import { Lanes } from "./lanes/Lanes";
import { Generate } from "./panels/Generate";
import { HeaderTools } from "./panels/HeaderTools";
import { PlayPanel } from "./panels/PlayPanel";
import { ScalePanel } from "./panels/ScalePanel";
import { Toolbar } from "./panels/Toolbar";
import { reportFailure } from "@kestrune/jsui/bridge/backend";
import { loadPalette } from "./settings/palettes";
import { loadSynths } from "./settings/synths";
import { followSong } from "./song/store";
import "./pasquin.css";

const groups = ["Acid", "Acid 2", "Techno", "Bass", "Arp"];

/** Factory presets are named by their style: "Acid - Black Ice". */
function groupOf(name: string): string | undefined {
  const at = name.indexOf(" - ");
  return at > 0 ? name.slice(0, at) : undefined;
}

export default function start(): void {
  const categories = new Proxy<Record<string, string>>(
    {},
    { get: (_, name) => (typeof name === "string" ? groupOf(name) : undefined) },
  );
  mountPage({
    product: edition.product,
    module: "pasquin",
    layout: "wide",
    width: 1223,
    height: 667,
    presetGroups: groups,
    presetCategories: categories,
    power: {
      id: "run",
      label: "Run",
      onTip: "Running: click to stop",
      offTip: "Stopped: click to run",
      icon: PlayIcon,
    },
    headerTools: () => <HeaderTools />,
    body: () => (
      <>
        <div class="sequencer">
          <Toolbar />
          <Lanes />
        </div>
        <aside class="side">
          <Generate />
          <ScalePanel />
          <PlayPanel />
        </aside>
      </>
    ),
  });
  followSong();
  loadPalette();
  loadSynths().catch(reportFailure);
}
