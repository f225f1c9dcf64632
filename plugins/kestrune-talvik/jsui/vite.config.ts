import { pageConfig } from "../../../shared/jsui/vite.page.ts";

// The development server answers at the product's development page address.
export default pageConfig("Kestrune Talvik", import.meta.dirname, 5171);
