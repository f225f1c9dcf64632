import { TunerButton } from "@kestrune/jsui/chrome/Tuner";
import { mountPage } from "@kestrune/jsui/page/mount";
import { GlobalColumn } from "./eq";
import { Chain } from "./units";
import "./talvik.css";

// A preset's category is the part of its name before " - "; names without one list under "Factory".
const groups = ["Ambient", "Experimental", "Lo-Fi", "Rhythmic", "Studio", "Vintage"];

export default function start(): void {
  mountPage({
    product: "Kestrune Talvik",
    module: "talvik",
    layout: "wide",
    width: 910,
    height: 651,
    presetGroups: groups,
    presetCategories: new Proxy({} as Record<string, string>, {
      get: (_, name) => (typeof name === "string" && name.includes(" - ") ? name.split(" - ")[0] : undefined),
      has: (_, name) => typeof name === "string" && name.includes(" - "),
    }),
    headerTools: () => <TunerButton />,
    body: () => (
      <>
        <Chain />
        <GlobalColumn />
      </>
    ),
  });
}
