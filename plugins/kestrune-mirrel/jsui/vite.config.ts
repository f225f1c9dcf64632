import { pageConfig } from "../../../shared/jsui/vite.page.ts";

// The development server answers at the product's development page address.
export default pageConfig("Kestrune Mirrel", import.meta.dirname, 5172);
