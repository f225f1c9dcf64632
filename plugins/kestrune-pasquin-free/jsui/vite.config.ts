import { join } from "node:path";
import { pageConfig } from "../../../shared/jsui/vite.page.ts";

// The free edition builds the sequencer's page with the edition switch; its development server has its own address.
export default pageConfig(
  "Kestrune Pasquin",
  join(import.meta.dirname, "..", "..", "kestrune-pasquin", "jsui"),
  5177,
  {
    define: { __FREE_EDITION__: "true" },
    outDir: join(import.meta.dirname, "dist"),
  },
);
