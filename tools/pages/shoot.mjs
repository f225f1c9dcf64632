// Screenshots of every page: both themes, the smallest, design and largest size, each engine, and the dialogs.
//   node tools/pages/shoot.mjs [product...]      writes PNG files into out/pages/
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { buildPage, launch, openPage, pages, root } from "./browser.mjs";

const wanted = process.argv.slice(2);

/** The sequencer's own dialogs and states: a busy song, a mutation's flash, learn, profiles, colours, history. */
async function shootSequencer(spec, dir) {
  const full = spec.product === "pasquin";
  for (const theme of ["dark", "light"]) {
    const shot = (page, name) => page.screenshot({ path: join(out, `${spec.product}-${theme}-${name}.png`) });
    const { page, problems } = await openPage(context, dir, {
      ...spec,
      query: `theme=${theme}&notes&playing`,
    });
    await page.waitForTimeout(300);
    await shot(page, "busy");
    for (let i = 0; i < (full ? 9 : 2); i++) await page.click(".generate .big-button--accent");
    if (full) {
      await page.click(".mutate");
      await page.waitForTimeout(120);
    }
    await shot(page, "diced");
    const steps = [
      ["midi", ["[aria-label='MIDI setup']"]],
      ["learn", ["[aria-label='MIDI setup']", ".learn-row .button"]],
      ["profiles", ["[aria-label='MIDI setup']", ".setup-title .link", ".profile-list .link"]],
      ["scales", [".scale-name"]],
      ["rate", [".play .stepper-value"]],
      ["controller", ["button.lane-cc"]],
      ...(full
        ? [
            ["colours", ["[aria-label='Lane colours']"]],
            ["history", [".history-more"]],
          ]
        : []),
    ];
    for (const [name, clicks] of steps) {
      for (const selector of clicks) {
        await page.click(selector);
        await page.waitForTimeout(80);
      }
      await shot(page, name);
      // A dialog opened from another closes back to it: close them all.
      for (let i = 0; i < 3 && (await page.$(".veil")); i++) {
        await page.keyboard.press("Escape");
        await page.waitForTimeout(50);
      }
    }
    if (problems.length) console.log(spec.product, theme, problems);
    await page.close();
  }
}
const out = join(root, "out", "pages");
mkdirSync(out, { recursive: true });
const context = await launch();
const dialogs = [
  ["presets", ".preset-name"],
  ["menu", "[aria-label='Menu']"],
  ["save", "[aria-label='Save preset']"],
];

for (const spec of pages.filter((p) => wanted.length === 0 || wanted.includes(p.product))) {
  const dir = await buildPage(spec.product);
  // The multi-effect's own dialogs: the eight EQ bands over the spectrum, and the tuner.
  if (spec.product === "talvik")
    for (const theme of ["dark", "light"])
      for (const [name, selector] of [
        ["eq", ".eq-open"],
        ["tuner", "[aria-label='Tuner']"],
      ]) {
        const { page } = await openPage(context, dir, { ...spec, query: `theme=${theme}&eq.mode=1` });
        await page.click(selector);
        await page.waitForTimeout(300);
        await page.screenshot({ path: join(out, `talvik-${theme}-${name}.png`) });
        await page.close();
      }
  // The granular effect's own dialogs and states: the EQ, the tuner, routes with their ranges, and a frozen loop.
  if (spec.product === "mirrel")
    for (const theme of ["dark", "light"])
      for (const [name, query, selector] of [
        ["eq", "eq.mode=1", ".eq-tool"],
        ["tuner", "", "[aria-label='Tuner']"],
        ["routes", "routes&freeze=1", null],
        ["picker", "routes", ".routes-head .chip"],
      ]) {
        const { page } = await openPage(context, dir, { ...spec, query: `theme=${theme}&${query}` });
        if (selector) await page.click(selector);
        await page.waitForTimeout(600);
        await page.screenshot({ path: join(out, `mirrel-${theme}-${name}.png`) });
        await page.close();
      }
  for (const theme of ["dark", "light"]) {
    for (const scale of spec.shotScales) {
      for (let engine = 0; engine < spec.engines; engine++) {
        const { page, problems } = await openPage(context, dir, {
          ...spec,
          scale,
          query: [`theme=${theme}`, ...(spec.engineIds ?? ["engine"]).map((id) => `${id}=${engine}`)].join(
            "&",
          ),
        });
        await page.waitForTimeout(250);
        await page.screenshot({ path: join(out, `${spec.product}-${theme}-${scale}x-engine${engine}.png`) });
        if (problems.length) console.log(spec.product, theme, scale, engine, problems);
        await page.close();
      }
    }
    const { page } = await openPage(context, dir, {
      ...spec,
      query: `theme=${theme}&users=1&update=1&notice=1`,
    });
    await page.screenshot({ path: join(out, `${spec.product}-${theme}-announcements.png`) });
    await page.click(".notice .button--accent");
    await page.click(".banner .button:not(.button--accent)");
    for (const [name, selector] of dialogs) {
      await page.click(selector);
      await page.waitForTimeout(100);
      await page.screenshot({ path: join(out, `${spec.product}-${theme}-${name}.png`) });
      await page.keyboard.press("Escape");
    }
    await page.click(".preset-name");
    await page.click(".preset-row [aria-label^='Delete']");
    await page.screenshot({ path: join(out, `${spec.product}-${theme}-delete.png`) });
    await page.close();
  }
  if (spec.product.startsWith("pasquin")) await shootSequencer(spec, dir);
  if (spec.product === "modulation") {
    const { page } = await openPage(context, dir, { ...spec, scale: 1, query: "engine=5" });
    await page.click(".wave-button");
    await page.screenshot({ path: join(out, "modulation-dark-waves.png") });
    await page.close();
  }
}
await context.close();
console.log(`screenshots in ${out}`);
