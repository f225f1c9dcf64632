import { pageConfig } from "../../../shared/jsui/vite.page.ts";

// The development server answers at the product's development page address.
export default pageConfig("Kestrune Pasquin", import.meta.dirname, 5176, {
  define: { __FREE_EDITION__: "false" },
});
