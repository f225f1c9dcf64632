/** Puts a product's page on screen: theme, scaling, the header and the shared chrome. */
import type { ComponentChildren } from "preact";
import { render } from "preact";
import { ControlParameterIndexUpdater } from "juce-frontend";
import { showFailuresWith } from "../bridge/backend";
import { reportContentSize } from "../bridge/face";
import { followPresets } from "../bridge/presets";
import { ErrorToast, showError } from "../chrome/errors";
import { Header, type PowerSwitch } from "../chrome/Header";
import { HostNotice, UpdateAnnouncement } from "../chrome/Notices";
import { ResizeGrip } from "../chrome/ResizeGrip";
import { stageScale } from "./stage";
import { applyTheme } from "./theme";
import fontUrl from "@fontsource-variable/inter/files/inter-latin-wght-normal.woff2?url";
import "../theme/styles.css";

export interface PageSpec {
  product: string;
  /** The module's accent: one of the family's module colours. */
  module: "modulation" | "glitchen" | "reverb" | "pasquin" | "talvik" | "mirrel";
  /** A strip (the narrow single effects) or a wide page, whose header holds its preset bar in its one row. */
  layout?: "strip" | "wide";
  /** The header's power switch, where the product's switch is not "on". */
  power?: PowerSwitch;
  /** More buttons for the header's row, before the menu. */
  headerTools?: () => ComponentChildren;
  width: number;
  height: number;
  presetCategories: Record<string, string>;
  presetGroups: string[];
  body: () => ComponentChildren;
}

function loadFont(): void {
  const style = document.createElement("style");
  style.textContent = `@font-face{font-family:"Inter";font-style:normal;font-weight:100 900;font-display:block;src:url("${fontUrl}") format("woff2")}`;
  document.head.appendChild(style);
}

function fitToWindow(stage: HTMLElement, width: number, height: number): void {
  const fit = () => {
    const scale = Math.max(0.1, Math.min(window.innerWidth / width, window.innerHeight / height));
    stageScale.value = scale;
    const left = Math.max(0, (window.innerWidth - width * scale) / 2);
    const top = Math.max(0, (window.innerHeight - height * scale) / 2);
    stage.style.transform = `translate(${left}px, ${top}px) scale(${scale})`;
  };
  window.addEventListener("resize", fit);
  fit();
}

export function mountPage(spec: PageSpec): void {
  showFailuresWith(showError);
  loadFont();
  applyTheme();
  document.documentElement.dataset.module = spec.module;
  document.title = spec.product;

  const stage = document.createElement("div");
  stage.id = "stage";
  if (spec.layout === "wide") stage.classList.add("stage--wide");
  stage.style.width = `${spec.width}px`;
  stage.style.height = `${spec.height}px`;
  document.body.appendChild(stage);
  fitToWindow(stage, spec.width, spec.height);

  const reporter = new ControlParameterIndexUpdater("data-parameter-index");
  document.addEventListener("mousemove", (e) => reporter.handleMouseMove(e));

  const name = spec.product.replace(/^Kestrune /, "");
  render(
    <>
      <Header
        product={name}
        categories={spec.presetCategories}
        groupOrder={spec.presetGroups}
        wide={spec.layout === "wide"}
        power={spec.power}
        tools={spec.headerTools}
      />
      <main class={spec.layout === "wide" ? "wide" : "strip"}>{spec.body()}</main>
      <UpdateAnnouncement />
      <HostNotice />
      <ErrorToast />
    </>,
    stage,
  );
  const grip = document.createElement("div");
  document.body.appendChild(grip);
  render(<ResizeGrip />, grip);

  reportContentSize(spec.width, spec.height).catch(showError);
  followPresets(showError);
}
