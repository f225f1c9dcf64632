// Builds the pages and opens them in headless Chromium with the development bridge, for the checks and the
// screenshots. Nothing here reaches the network: the pages are served from their build folders by route.
import { mkdtempSync, readdirSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { readFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

/**
 * The products with a page: design size, engine count (one for a page without engines), the selector that
 * shows the page is up, the knob that the drag check moves, the buttons that open dialogs with parameters, the
 * parameters that the page leaves without a control on purpose (the free edition's, which do nothing there) and
 * the scales of the screenshots. A page of several modules names the engine choices to step through together.
 */
const strip = {
  ready: ".main-controls",
  knob: ".main-controls .knob-dial",
  knobRelay: "mix",
  dialogs: [],
  withoutControl: [],
  shotScales: [0.6, 1, 2],
};
const sequencer = {
  width: 1223,
  height: 667,
  engines: 1,
  ready: ".lane-stack",
  knob: ".generate .knob-dial",
  knobRelay: "density",
  dialogs: ["[aria-label='MIDI setup']"],
  shotScales: [0.6, 1, 1.6],
};
export const pages = [
  { product: "modulation", width: 206, height: 624, engines: 6, ...strip },
  { product: "glitchen", width: 206, height: 624, engines: 5, ...strip },
  { product: "reverb", width: 206, height: 624, engines: 4, ...strip },
  {
    product: "talvik",
    width: 910,
    height: 651,
    engines: 6, // the most of its three modules; each module's engine choice is set to the same index
    engineIds: ["gln.engine", "mod.engine", "rev.engine"],
    ready: ".chain",
    knob: ".globals .knob-dial",
    knobRelay: "ingain",
    dialogs: [".eq-open"],
    withoutControl: [],
    shotScales: [0.6, 1, 2],
  },
  {
    product: "mirrel",
    width: 990,
    height: 563,
    engines: 1,
    ready: ".grain-field",
    knob: ".column--right [data-section='mixer'] .knob-dial",
    knobRelay: "dry",
    dialogs: [".eq-tool"],
    withoutControl: [],
    shotScales: [0.6, 1, 2],
  },
  { product: "pasquin", ...sequencer, withoutControl: [] },
  {
    product: "pasquin-free",
    ...sequencer,
    withoutControl: ["pattern", "chain", "chainEnd", "auto", "autoRate"],
  },
];

/** Builds one page with its own Vite configuration into a fresh folder and answers the folder. */
export async function buildPage(product) {
  const out = mkdtempSync(join(tmpdir(), `kestrune-page-${product}-`));
  const { build } = await import("vite");
  const pageDir = join(root, "plugins", `kestrune-${product}`, "jsui");
  process.env.KESTRUNE_PAGE_OUT = out;
  await build({ configFile: join(pageDir, "vite.config.ts"), logLevel: "warn" });
  delete process.env.KESTRUNE_PAGE_OUT;
  return out;
}

/** Every file below a folder with its size in bytes. */
export function filesOf(dir) {
  return readdirSync(dir, { recursive: true, encoding: "utf8" })
    .filter((name) => statSync(join(dir, name)).isFile())
    .map((name) => ({ name, bytes: statSync(join(dir, name)).size }));
}

function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error("Chromium is not installed (Debian's package chromium).");
}

export async function launch() {
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--hide-scrollbars",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const profile = mkdtempSync(join(tmpdir(), "kestrune-chromium-"));
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args,
    viewport: { width: 206, height: 624 },
  });
}

const origin = "http://page.test";
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2" };

/**
 * Opens a built page in a new tab at a scale, with query options for the development bridge. Answers the tab
 * and the problems seen: console errors, page errors, failed and outside requests.
 */
export async function openPage(
  context,
  dir,
  { width, height, scale = 1, query = "", ready = ".main-controls" },
) {
  const page = await context.newPage();
  await page.setViewportSize({ width: Math.round(width * scale), height: Math.round(height * scale) });
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error" || (m.type() === "warning" && /unknown to the backend/.test(m.text())))
      problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("requestfailed", (r) => problems.push(`failed request: ${r.url()}`));
  await page.route("**/*", async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== origin) {
      problems.push(`outside request: ${url.href}`);
      return route.abort();
    }
    const path = url.pathname === "/" ? "/index.html" : url.pathname;
    try {
      const body = await readFile(join(dir, path));
      const ext = path.slice(path.lastIndexOf("."));
      return route.fulfill({ status: 200, body, contentType: types[ext] ?? "application/octet-stream" });
    } catch {
      return route.fulfill({ status: 404, body: "" });
    }
  });
  await page.goto(`${origin}/${query ? `?${query}` : ""}`);
  await page.waitForSelector(ready);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(150);
  return { page, problems };
}
