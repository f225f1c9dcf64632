import { startPage } from "@kestrune/jsui/page/start";

startPage(
  () => import("./mock"),
  () => import("./page"),
);
