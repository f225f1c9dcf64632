// The pages in headless Chromium with the development bridge: they load cleanly, stay within their budget,
// reach every parameter, keep every control on the page and apart, and talk to the plug-in as it expects.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { buildPage, filesOf, launch, openPage, pages } from "./browser.mjs";

const budgetBytes = 250 * 1024;

/** @type {import("playwright-core").BrowserContext} */
let context;
before(async () => (context = await launch()));
after(async () => context?.close());

/** Rectangles of the controls that must neither leave the page nor overlap one another. */
function controlRects() {
  const selectors = [
    ".knob",
    ".toggle",
    ".segmented",
    ".stepper",
    ".engines",
    ".wave-button",
    ".presetbar",
    ".brand",
    ".power",
    "[aria-label='Menu']",
    ".display",
    ".bands-view",
    ".bands-splits",
  ];
  const stage = document.getElementById("stage").getBoundingClientRect();
  const rects = [];
  for (const el of document.querySelectorAll(selectors.join(","))) {
    if (el.parentElement?.closest(selectors.join(","))) continue; // parts of a larger control
    const r = el.getBoundingClientRect();
    rects.push({
      what: `${el.className || el.getAttribute("aria-label")} ${el.textContent?.slice(0, 24)}`,
      left: r.left - stage.left,
      top: r.top - stage.top,
      right: r.right - stage.left,
      bottom: r.bottom - stage.top,
    });
  }
  const clipped = [
    ...document.querySelectorAll(
      ".knob-value, .preset-text, .stepper-value, .toggle, .engines button, .segmented button",
    ),
  ]
    .filter((el) => el.scrollWidth > el.clientWidth + 1)
    .map((el) => el.textContent);
  return { rects, clipped, width: stage.width, height: stage.height };
}

function overlapping(rects) {
  const found = [];
  for (let i = 0; i < rects.length; i++)
    for (let j = i + 1; j < rects.length; j++) {
      const a = rects[i];
      const b = rects[j];
      if (
        Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
        Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5
      )
        found.push(`${a.what} / ${b.what}`);
    }
  return found;
}

for (const spec of pages) {
  describe(spec.product, () => {
    /** @type {string} */
    let dir;
    before(async () => (dir = await buildPage(spec.product)));

    test("stays within the size budget", () => {
      const total = filesOf(dir).reduce((sum, f) => sum + f.bytes, 0);
      assert.ok(total <= budgetBytes, `${total} bytes`);
    });

    test("every engine loads cleanly, reaches its parameters and keeps its controls on the page and apart", async () => {
      const reached = new Set();
      for (let engine = 0; engine < spec.engines; engine++) {
        const { page, problems } = await openPage(context, dir, { ...spec, query: `engine=${engine}` });
        const { rects, clipped, width, height } = await page.evaluate(controlRects);
        assert.deepEqual([width, height], [spec.width, spec.height]);
        const outside = rects.filter(
          (r) => r.left < -0.5 || r.top < -0.5 || r.right > width + 0.5 || r.bottom > height + 0.5,
        );
        assert.deepEqual(outside, [], "controls outside the page");
        assert.deepEqual(overlapping(rects), [], "overlapping controls");
        assert.deepEqual(clipped, [], "clipped texts");
        for (const index of await page.$$eval("[data-parameter-index]", (els) =>
          els.map((e) => e.getAttribute("data-parameter-index")),
        ))
          reached.add(Number(index));
        assert.deepEqual(problems, []);
        await page.close();
      }
      const count = await (async () => {
        const { page } = await openPage(context, dir, spec);
        const n = await page.evaluate(() => {
          const data = window.__JUCE__?.initialisationData ?? {};
          return ["__juce__sliders", "__juce__toggles", "__juce__comboBoxes"].reduce(
            (sum, k) => sum + (data[k]?.length ?? 0),
            0,
          );
        });
        await page.close();
        return n;
      })();
      const missing = Array.from({ length: count }, (_, i) => i).filter((i) => !reached.has(i));
      assert.deepEqual(missing, [], "parameters without a control");
    });

    test("fills the window at the smallest and largest size without scrolling", async () => {
      for (const scale of [0.6, 2]) {
        const { page, problems } = await openPage(context, dir, { ...spec, scale });
        const fit = await page.evaluate(() => {
          const r = document.getElementById("stage").getBoundingClientRect();
          const d = document.documentElement;
          return {
            width: r.width,
            height: r.height,
            scrolls: d.scrollWidth > innerWidth || d.scrollHeight > innerHeight,
          };
        });
        assert.ok(
          Math.abs(fit.width - spec.width * scale) < 1 && Math.abs(fit.height - spec.height * scale) < 1,
          JSON.stringify(fit),
        );
        assert.equal(fit.scrolls, false);
        assert.deepEqual(problems, []);
        await page.close();
      }
    });

    test("reports its size once, drags a knob in one gesture and leaves unused keys to the host", async () => {
      const { page } = await openPage(context, dir, spec);
      const knob = page.locator(".main-controls .knob-dial").first();
      const box = await knob.boundingBox();
      assert.ok(box);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      for (let i = 1; i <= 6; i++)
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 8 * i);
      await page.mouse.up();
      const prevented = await knob.evaluate((el) =>
        ["ArrowUp", "a", " ", "z"].map((key) => {
          const e = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
          el.dispatchEvent(e);
          return e.defaultPrevented;
        }),
      );
      assert.deepEqual(prevented, [true, false, false, false]);
      await page.waitForTimeout(100);
      const log = await page.evaluate(() => window.mockLog ?? []);
      const sizes = log.filter((e) => e.native === "reportContentSize");
      assert.deepEqual(
        sizes.map((e) => e.params),
        [[spec.width, spec.height]],
      );
      const mix = log.filter((e) => e.relay === "mix");
      const events = mix
        .map((e) => e.event)
        .filter((e, i, all) => e !== "valueChanged" || all[i - 1] !== "valueChanged");
      assert.deepEqual(events.slice(0, 3), ["sliderDragStarted", "valueChanged", "sliderDragEnded"]);
      const values = mix.filter((e) => e.event === "valueChanged").map((e) => Number(e.value));
      assert.ok(values.length >= 6 && values.at(-1) > values[0], `mix values ${values}`);
      await page.close();
    });

    test("shows the plug-in's message when a preset call fails, and remembers the theme", async () => {
      const { page, problems } = await openPage(context, dir, spec);
      await page.click("[aria-label='Save preset']");
      await page.fill(".save-form input", "   ");
      await page.click(".save-form button[type='submit']");
      await page.waitForSelector(".toast");
      assert.equal(await page.textContent(".toast"), "Give the preset a name.");
      await page.keyboard.press("Escape");
      await page.click("[aria-label='Menu']");
      await page.click(".menu [role='radio']:has-text('Light')");
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
      const log = await page.evaluate(() => window.mockLog ?? []);
      assert.deepEqual(
        log.filter((e) => e.native === "rememberFaceTheme").map((e) => e.params),
        [["light"]],
      );
      assert.deepEqual(problems, []);
      await page.close();
    });
  });
}
