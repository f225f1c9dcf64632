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
    ".number-stepper",
    ".pattern-button",
    ".undo-redo",
    ".history-entry",
    ".lane-title",
    ".lane-fields",
    ".lane-hint",
    ".lane-canvas",
    ".lane-chip",
    ".styles",
    ".big-button",
    ".scale-name",
    ".roots",
    ".weights",
    ".clip-handle",
    ".unit-title",
    ".header-tool",
    ".delay-meter",
    ".echo-times",
    ".eq-thumb",
    ".eq-tool",
    ".freeze",
    ".loop-handle",
    ".chip",
    ".route",
    ".lfo-shape",
  ];
  const element = document.getElementById("stage");
  const stage = element.getBoundingClientRect();
  // In design pixels, whatever the scale the page is shown at.
  const scale = stage.width / element.offsetWidth;
  const rects = [];
  for (const el of document.querySelectorAll(selectors.join(","))) {
    if (el.parentElement?.closest(selectors.join(","))) continue; // parts of a larger control
    const r = el.getBoundingClientRect();
    rects.push({
      what: `${el.className || el.getAttribute("aria-label")} ${el.textContent?.slice(0, 24)}`,
      left: (r.left - stage.left) / scale,
      top: (r.top - stage.top) / scale,
      right: (r.right - stage.left) / scale,
      bottom: (r.bottom - stage.top) / scale,
    });
  }
  const clipped = [
    ...document.querySelectorAll(
      ".knob-value, .preset-text, .stepper-value, .toggle, .engines button, .segmented button, " +
        ".number-stepper-value, .lane-title, .lane-fields, .styles button, .big-button, .pattern-button, " +
        ".route-name, .route-figure, .freeze, .chip, .panel-name",
    ),
  ]
    .filter((el) => el.scrollWidth > el.clientWidth + 1)
    .map((el) => el.textContent);
  return { rects, clipped, width: element.offsetWidth, height: element.offsetHeight };
}

/** The query that selects one engine: of the page's one module, or of each module where it has several. */
function engineQuery(spec, engine) {
  return (spec.engineIds ?? ["engine"]).map((id) => `${id}=${engine}`).join("&");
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
      for (let engine = 0; engine < spec.engines; engine++)
        for (const scale of [0.6, 1.6]) {
          const { page, problems } = await openPage(context, dir, {
            ...spec,
            scale,
            query: engineQuery(spec, engine),
          });
          const { rects, clipped, width, height } = await page.evaluate(controlRects);
          assert.deepEqual([width, height], [spec.width, spec.height]);
          const outside = rects.filter(
            (r) => r.left < -0.5 || r.top < -0.5 || r.right > width + 0.5 || r.bottom > height + 0.5,
          );
          assert.deepEqual(outside, [], "controls outside the page");
          assert.deepEqual(overlapping(rects), [], `overlapping controls at ${scale}×`);
          assert.deepEqual(clipped, [], `clipped texts at ${scale}×`);
          for (const index of await page.$$eval("[data-parameter-index]", (els) =>
            els.map((e) => e.getAttribute("data-parameter-index")),
          ))
            reached.add(Number(index));
          // Rare controls live in dialogs.
          for (const opener of spec.dialogs) {
            await page.click(opener);
            for (const index of await page.$$eval(".popup [data-parameter-index]", (els) =>
              els.map((e) => e.getAttribute("data-parameter-index")),
            ))
              reached.add(Number(index));
            await page.keyboard.press("Escape");
          }
          assert.deepEqual(problems, []);
          await page.close();
        }
      const ids = await (async () => {
        const { page } = await openPage(context, dir, spec);
        const list = await page.evaluate(() => window.mockParameters ?? []);
        await page.close();
        return list;
      })();
      const missing = ids.filter((id, i) => !reached.has(i) && !spec.withoutControl.includes(id));
      assert.deepEqual(missing, [], "parameters without a control");
      const dead = ids.filter((id, i) => reached.has(i) && spec.withoutControl.includes(id));
      assert.deepEqual(dead, [], "controls of parameters that do nothing in this edition");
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
      const knob = page.locator(spec.knob).first();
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
      const mix = log.filter((e) => e.relay === spec.knobRelay);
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

// The sequencer's note grid and lanes, painted with the pointer. With the default song (lanes 0..4 shown, so four
// value lanes of 46 pixels and 4 between them) the note grid is 532 - 4 × 50 = 332 pixels high: 7 for the lock
// strip and 1 apart leave 324 for 15 degrees (two octaves of a seven-note scale and the top root), 21.6 each.
// Sixteen steps share the 717 - 32 pixels right of the note names: 42.8125 each.
const grid = { gutter: 32, stepWidth: (717 - 32) / 16, rowHeight: 324 / 15, rows: 15 };
const stepX = (s) => grid.gutter + (s + 0.5) * grid.stepWidth;
const degreeY = (d) => (grid.rows - 1 - d + 0.5) * grid.rowHeight;

describe("sequencer lanes", () => {
  const spec = pages.find((p) => p.product === "pasquin");
  /** @type {string} */
  let dir;
  before(async () => (dir = await buildPage("pasquin")));

  /** Drags across a lane's canvas from one step to another, moving step by step; answers the song edits sent. */
  async function stroke(page, lane, points) {
    const box = await page.locator(`.lane[data-lane='${lane}'] .lane-canvas`).boundingBox();
    assert.ok(box);
    const scale = box.width / 717; // the points are in design pixels
    const at = ([x, y]) => [box.x + x * scale, box.y + y * scale];
    await page.mouse.move(...at(points[0]));
    await page.mouse.down();
    for (const p of points.slice(1)) await page.mouse.move(...at(p), { steps: 3 });
    await page.mouse.up();
    await page.waitForTimeout(100);
    const log = await page.evaluate(() => window.mockLog ?? []);
    return log.filter((e) => e.native === "pasquinSet");
  }

  const strokes = [
    {
      name: "a line across the note grid draws a note on every step it crosses, at the pointer's degree",
      lane: 0,
      points: [1, 2, 3, 5, 6].map((s) => [stepX(s), degreeY(10)]),
      expect: (p) => {
        for (const s of [1, 2, 3, 4, 5, 6]) assert.deepEqual([s, p.on[s], p.degree[s]], [s, true, 10]);
        assert.equal(p.on[7], false);
        // The note lane loops over sixteen steps: its repetitions change alike.
        assert.deepEqual([p.on[17], p.degree[17]], [true, 10]);
      },
    },
    {
      name: "a stroke that starts on a note erases the notes it crosses",
      lane: 0,
      points: [0, 4, 8].map((s) => [stepX(s), degreeY(0)]),
      expect: (p) => {
        assert.deepEqual([p.on[0], p.on[4], p.on[8], p.on[12]], [false, false, false, true]);
      },
    },
    {
      name: "a stroke down the velocity lane writes falling values",
      lane: 1,
      // The value area: 4 pixels from the top, 46 - 7 - 7 = 32 pixels high.
      points: [
        [stepX(0), 4],
        [stepX(3), 4 + 32],
      ],
      expect: (p) => {
        assert.equal(p.velocity[0], 1);
        assert.equal(p.velocity[3], 0);
        assert.ok(
          p.velocity[1] > p.velocity[2] && p.velocity[2] > p.velocity[3],
          `${p.velocity.slice(0, 4)}`,
        );
        assert.equal(p.velocity[4], 0.75);
      },
    },
  ];

  for (const { name, lane, points, expect } of strokes)
    test(`${name}, as one undoable song edit, at the smallest and largest size`, async () => {
      for (const scale of [0.6, 1.6]) {
        const { page, problems } = await openPage(context, dir, { ...spec, scale });
        const edits = await stroke(page, lane, points);
        assert.equal(edits.length, 1, "song edits per stroke");
        assert.equal(edits[0].params[1], true, "undoable");
        expect(JSON.parse(String(edits[0].params[0])).patterns[0]);
        assert.deepEqual(problems, []);
        await page.close();
      }
    });

  test("dragging a lane by its grip below the note grid moves it there, as one song edit", async () => {
    const { page, problems } = await openPage(context, dir, spec);
    const grip = await page.locator(".lane[data-lane='3'] .lane-grip").boundingBox();
    const notes = await page.locator(".lane[data-lane='0']").boundingBox();
    assert.ok(grip && notes);
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
    await page.mouse.down();
    await page.mouse.move(grip.x + grip.width / 2, notes.y + notes.height - 10, { steps: 8 });
    await page.mouse.up();
    await page.waitForTimeout(100);
    const edits = (await page.evaluate(() => window.mockLog ?? [])).filter((e) => e.native === "pasquinSet");
    assert.equal(edits.length, 1);
    // The default order lists chance first, then the notes; now the notes lead.
    assert.deepEqual(JSON.parse(String(edits[0].params[0])).order.slice(0, 2), [0, 3]);
    const shown = await page.$$eval(".lane", (els) => els.map((e) => Number(e.getAttribute("data-lane"))));
    assert.deepEqual(shown, [0, 3, 4, 1, 2]);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("controller learn waits for a controller, takes its number, and is disarmed when the setup closes", async () => {
    const { page, problems } = await openPage(context, dir, spec);
    await page.click("[aria-label='MIDI setup']");
    const learn = page.locator(".learn-row .button").first();
    await learn.click();
    const pressed = (state) =>
      page.waitForFunction(
        (s) => document.querySelector(".learn-row .button")?.getAttribute("aria-pressed") === s,
        state,
      );
    await pressed("true");
    // The stand-in answers with controller 21 on lane CC 1 after a moment.
    await pressed("false");
    // The figure is the plug-in's text, which follows the parameter a moment later.
    await page.waitForFunction(
      () => document.querySelector(".learn-row .number-stepper-value")?.textContent === "21",
    );
    await learn.click();
    await page.keyboard.press("Escape");
    const log = await page.evaluate(() => window.mockLog ?? []);
    assert.deepEqual(
      log.filter((e) => e.native === "ccLearn").map((e) => e.params),
      [[0], [0], [-1]],
    );
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("the free edition shows no control for what it lacks", async () => {
    const free = await buildPage("pasquin-free");
    const { page, problems } = await openPage(context, free, spec);
    const counts = await page.evaluate(() =>
      Object.fromEntries(
        [".pattern-button", ".mutate", ".history", ".clip-handle", "[aria-label='Lane colours']"].map((q) => [
          q,
          document.querySelectorAll(q).length,
        ]),
      ),
    );
    assert.deepEqual(Object.values(counts), [0, 0, 0, 0, 0], JSON.stringify(counts));
    const styles = await page.$$eval(".styles button", (els) => els.map((e) => e.textContent));
    assert.deepEqual(styles, ["Acid", "Arp"]);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("talvik chain", () => {
  const spec = pages.find((p) => p.product === "talvik");
  /** @type {string} */
  let dir;
  before(async () => (dir = await buildPage("talvik")));

  /** The chain order the page last set, as its index, from the relay's normalised value over 24 choices. */
  const lastOrder = (log) =>
    log
      .filter((e) => e.relay === "chain.order" && e.event === "valueChanged")
      .map((e) => Math.round(Number(e.value) * 23))
      .at(-1);

  test("dragging a unit by its title sets the chain order that the strips then show", async () => {
    const { page, problems } = await openPage(context, dir, spec);
    const names = () => page.$$eval(".unit-name", (els) => els.map((e) => e.textContent));
    assert.deepEqual(await names(), ["Glitchen", "Modulation", "Delay", "Reverb"]);

    // Glitchen to the last place: Mod-Dly-Rev-Gln, index 1·6 + 1·2 + 1·1 = 9.
    const grip = await page.locator(".unit-grip").first().boundingBox();
    const last = await page.locator(".unit").last().boundingBox();
    assert.ok(grip && last);
    await page.mouse.move(grip.x + 20, grip.y + grip.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++)
      await page.mouse.move(grip.x + 20 + ((last.x + 40 - grip.x) * i) / 8, grip.y + grip.height / 2);
    await page.mouse.up();
    await page.waitForTimeout(100);
    assert.equal(lastOrder(await page.evaluate(() => window.mockLog ?? [])), 9);
    assert.deepEqual(await names(), ["Modulation", "Delay", "Reverb", "Glitchen"]);

    // The arrow keys move the focused unit one place: Delay first, Dly-Mod-Rev-Gln, index 2·6 + 1·2 + 1·1 = 15.
    await page.locator(".unit-grip").nth(1).focus();
    await page.keyboard.press("ArrowLeft");
    await page.waitForTimeout(100);
    assert.equal(lastOrder(await page.evaluate(() => window.mockLog ?? [])), 15);
    assert.deepEqual(await names(), ["Delay", "Modulation", "Reverb", "Glitchen"]);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("a chain order set by the host reorders the strips", async () => {
    const { page, problems } = await openPage(context, dir, { ...spec, query: "chain.order=23" });
    const names = await page.$$eval(".unit-name", (els) => els.map((e) => e.textContent));
    assert.deepEqual(names, ["Reverb", "Delay", "Modulation", "Glitchen"]);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("mirrel lfo and loop", () => {
  const spec = pages.find((p) => p.product === "mirrel");
  /** @type {string} */
  let dir;
  before(async () => (dir = await buildPage("mirrel")));

  // The shape view: 214 × 164 design pixels inside a border of 1, ±1 inside a margin of 8. The stand-in starts with
  // the default shape, points at x 0, 0.25, 0.5 and 0.75 with y 0, 1, 0 and -1.
  const shape = { width: 214, height: 164, margin: 8, border: 1 };
  const at = (box, x, y) => {
    const scale = box.width / (shape.width + 2 * shape.border);
    const py = shape.margin + ((1 - y) / 2) * (shape.height - 2 * shape.margin);
    return [box.x + (shape.border + x * shape.width) * scale, box.y + (shape.border + py) * scale];
  };
  const sentShapes = async (page) =>
    (await page.evaluate(() => window.mockLog ?? []))
      .filter((e) => e.native === "lfoSetBreakpoints")
      .map((e) => JSON.parse(String(e.params[0])).points);

  test("a double-click adds a point and another on it removes it, at the smallest and largest size", async () => {
    for (const scale of [0.6, 2]) {
      const { page, problems } = await openPage(context, dir, { ...spec, scale });
      const box = await page.locator(".lfo-shape canvas").boundingBox();
      assert.ok(box);
      await page.mouse.dblclick(...at(box, 0.375, -0.5));
      await page.waitForTimeout(100);
      let sent = await sentShapes(page);
      assert.equal(sent.at(-1).length, 5);
      const added = sent.at(-1)[2];
      assert.ok(Math.abs(added.x - 0.375) < 0.01 && Math.abs(added.y + 0.5) < 0.02, JSON.stringify(added));
      await page.mouse.dblclick(...at(box, 0.375, -0.5));
      await page.waitForTimeout(100);
      sent = await sentShapes(page);
      assert.deepEqual(
        sent.at(-1).map((p) => p.x),
        [0, 0.25, 0.5, 0.75],
      );
      assert.deepEqual(problems, []);
      await page.close();
    }
  });

  test("a dragged point follows the pointer but never passes its neighbour", async () => {
    const { page, problems } = await openPage(context, dir, spec);
    const box = await page.locator(".lfo-shape canvas").boundingBox();
    assert.ok(box);
    await page.mouse.move(...at(box, 0.25, 1));
    await page.mouse.down();
    await page.mouse.move(...at(box, 0.4, 0.5), { steps: 4 });
    await page.waitForTimeout(50);
    await page.mouse.move(...at(box, 0.9, 0), { steps: 4 }); // past the point at 0.5
    await page.mouse.up();
    await page.waitForTimeout(100);
    const sent = await sentShapes(page);
    assert.ok(sent.length >= 2, "sent while dragging");
    const moved = sent.at(-1)[1];
    assert.equal(moved.x, 0.5);
    assert.ok(Math.abs(moved.y) < 0.02, JSON.stringify(moved));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("a route picked from the list is sent and drawn on its knob as the range it sweeps", async () => {
    const { page, problems } = await openPage(context, dir, spec);
    assert.equal(await page.locator("[data-section='grains'] .knob-swing").count(), 0);
    await page.click(".routes-head .chip");
    await page.click(".route-picker [role='option']:has-text('Size')");
    await page.waitForTimeout(100);
    const log = await page.evaluate(() => window.mockLog ?? []);
    const routes = log
      .filter((e) => e.native === "lfoRoutingSet")
      .map((e) => JSON.parse(String(e.params[0])));
    assert.deepEqual(routes.at(-1), [{ paramId: "size", amount: 0.5 }]);
    assert.equal(await page.locator("[data-section='grains'] .knob-swing").count(), 1);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("the loop handle asks for a file and says so when there is no loop yet", async () => {
    const { page } = await openPage(context, dir, spec);
    await page.click(".loop-handle");
    await page.waitForSelector(".toast");
    assert.match(await page.textContent(".toast"), /no whole loop/);
    const log = await page.evaluate(() => window.mockLog ?? []);
    assert.deepEqual(
      log.filter((e) => e.native === "loopExport").map((e) => e.params),
      [["reveal"]],
    );
    await page.close();
  });
});
