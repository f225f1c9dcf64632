// Screenshots of every page: both themes, the smallest, design and largest size, each engine, and the dialogs.
//   node tools/pages/shoot.mjs [product...]      writes PNG files into out/pages/
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { buildPage, launch, openPage, pages, root } from "./browser.mjs";

const wanted = process.argv.slice(2);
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
  for (const theme of ["dark", "light"]) {
    for (const scale of [0.6, 1, 2]) {
      for (let engine = 0; engine < spec.engines; engine++) {
        const { page, problems } = await openPage(context, dir, {
          ...spec,
          scale,
          query: `theme=${theme}&engine=${engine}`,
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
  if (spec.product === "modulation") {
    const { page } = await openPage(context, dir, { ...spec, scale: 1, query: "engine=5" });
    await page.click(".wave-button");
    await page.screenshot({ path: join(out, "modulation-dark-waves.png") });
    await page.close();
  }
}
await context.close();
console.log(`screenshots in ${out}`);
