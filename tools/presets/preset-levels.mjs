// What the level trims of the products' factory presets share: each preset renders a plucked phrase through the
// built bundle in kestrune-host; where the output's RMS lies more than `tolerance` dB from the input's, the
// preset's output-gain parameter in its source moves by the difference, and the output's peak is kept below
// `ceiling` dBFS. Then the preset files are written again and the table of levels printed (one row a preset; the
// last pass, after the trim). Needs sox.

import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { syncFolder } from "./preset-files.mjs";

const run = promisify(execFile);

const tolerance = 1.0; // dB either way that a preset may differ from its input without a trim
const ceiling = -0.5; // dBFS: the highest peak a trimmed preset may reach
const limit = 6.0; // dB: what the table marks as out of range
const tempo = 120;
const parallel = 3;

function option(name) {
  const index = process.argv.indexOf(name);
  return index >= 0 ? process.argv[index + 1] : undefined;
}

/** The samples of a WAV file of 32-bit floats, all channels interleaved. */
function readFloatWav(path) {
  const data = readFileSync(path);
  let offset = 12;
  let format = null;
  while (offset + 8 <= data.length) {
    const id = data.toString("ascii", offset, offset + 4);
    const size = data.readUInt32LE(offset + 4);
    const body = offset + 8;
    if (id === "fmt ") {
      const tag = data.readUInt16LE(body);
      format = {
        tag: tag === 0xfffe ? data.readUInt16LE(body + 24) : tag,
        bits: data.readUInt16LE(body + 14),
      };
    } else if (id === "data") {
      if (!format || format.tag !== 3 || format.bits !== 32) throw new Error(`${path}: not 32-bit float`);
      const count = Math.floor(Math.min(size, data.length - body) / 4);
      const samples = new Float32Array(count);
      for (let i = 0; i < count; ++i) samples[i] = data.readFloatLE(body + 4 * i);
      return samples;
    }
    offset = body + size + (size & 1);
  }
  throw new Error(`${path}: no data chunk`);
}

function levels(samples) {
  let sum = 0;
  let peak = 0;
  for (const s of samples) {
    sum += s * s;
    peak = Math.max(peak, Math.abs(s));
  }
  const db = (x) => (x > 0 ? 20 * Math.log10(x) : -Infinity);
  return {
    rms: db(Math.sqrt(sum / Math.max(samples.length, 1))),
    peak: db(peak),
    finite: samples.every(Number.isFinite),
  };
}

/** Two bars of plucked notes at 120 BPM and four seconds for the tails, as 32-bit float stereo. */
async function makePhrase(folder) {
  const notes = ["A2", "E3", "A3", "C4", "B3", "G3", "E3", "D3"];
  const files = [];
  for (const [i, note] of notes.entries()) {
    const file = join(folder, `note${i}.wav`);
    await run("sox", [
      "-q",
      "-n",
      "-r",
      "48000",
      "-c",
      "2",
      "-b",
      "24",
      file,
      "synth",
      "0.5",
      "pluck",
      note,
      "gain",
      "-8",
    ]);
    files.push(file);
  }
  const phrase = join(folder, "phrase.wav");
  await run("sox", ["-q", ...files, "-e", "floating-point", "-b", "32", phrase, "pad", "0", "4"]);
  return phrase;
}

/** The levels of a preset's render; `under` dB below its gain, read back at its gain when `under` > 0. */
async function measure({ host, bundle, preset, phrase, output, home, gainId, gain, under }) {
  const lowered = under > 0 ? ["--set", `${gainId}=${gain - under}`] : [];
  const options = ["--preset", preset, ...lowered, "--tempo", String(tempo), "--render", phrase, output];
  await run(host, [bundle, ...options], { env: { ...process.env, HOME: home } });
  const { rms, peak, finite } = levels(readFloatWav(output));
  return { rms: rms + under, peak: peak + under, finite };
}

async function inBatches(items, work) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await work(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: parallel }, worker));
  return results;
}

/**
 * Measures every preset of a product's source (or those whose name contains --only's text), trims the preset's
 * gain parameter unless --dry-run is given, writes the files again and prints the table. `product` holds
 * `script` (the calling script's name, for its usage line), `bundleName` (the bundle's folder below vst3/),
 * `gainId` (the parameter that trims, in dB, -24 to 12), the source's `loadSource`, `saveSource`, `presetFiles`
 * and `sourceName`, the preset folder with the files of it that are not generated (`presetFolder`, `keep`), and
 * `headroom`: for a product whose output limiter would hide how far its peaks go, the dB below its gain at which
 * each preset is rendered (as far as the gain's range allows) and whose figures are read back at its gain.
 */
export async function trimLevels(product) {
  const { script, bundleName, gainId, loadSource, saveSource, presetFiles, sourceName } = product;
  const { presetFolder, keep = [], headroom = 0 } = product;
  const gainRange = [-24, 12];
  const buildDir = option("--build");
  if (!buildDir) {
    console.error(`usage: ${script} --build BUILD_DIR [--dry-run] [--only TEXT]`);
    process.exit(2);
  }
  const host = resolve(buildDir, "tools", "host", "kestrune-host");
  const bundle = resolve(buildDir, "vst3", `${bundleName}.vst3`);
  const dryRun = process.argv.includes("--dry-run");
  const only = option("--only");

  const scratch = mkdtempSync(join(tmpdir(), "preset-levels-"));
  try {
    const home = mkdtempSync(join(scratch, "home-"));
    const phrase = await makePhrase(scratch);
    const input = levels(readFloatWav(phrase));
    const source = loadSource();
    const names = Object.keys(source.presets).filter((name) => !only || name.includes(only));
    const gainOf = (name) => source.presets[name][gainId] ?? 0;

    const measureAll = () =>
      inBatches(names, (name, index) =>
        measure({
          host,
          bundle,
          preset: join(presetFolder, `${name}.xml`),
          phrase,
          output: join(scratch, `out${index}.wav`),
          home,
          gainId,
          gain: gainOf(name),
          under: Math.min(headroom, gainOf(name) - gainRange[0]),
        }),
      );

    let results = await measureAll();
    if (!dryRun) {
      let changed = false;
      names.forEach((name, i) => {
        const { rms, peak } = results[i];
        const gain = gainOf(name);
        let change = Math.abs(rms - input.rms) > tolerance ? input.rms - rms : 0;
        change = Math.min(change, ceiling - peak); // a loud peak pulls the gain down even when the RMS is fine
        const trimmed = Math.round(Math.min(Math.max(gain + change, gainRange[0]), gainRange[1]) * 10) / 10;
        if (trimmed !== gain) {
          if (trimmed === 0) delete source.presets[name][gainId];
          else source.presets[name][gainId] = trimmed;
          changed = true;
        }
      });
      if (changed) {
        saveSource(source);
        const expected = presetFiles(source);
        const label = source.product;
        for (const problem of syncFolder({
          folder: presetFolder,
          expected,
          check: false,
          label,
          sourceName,
          keep,
        }))
          console.error(problem);
        results = await measureAll();
      }
    }

    console.log(`input: RMS ${input.rms.toFixed(1)} dBFS, peak ${input.peak.toFixed(1)} dBFS`);
    if (headroom > 0)
      console.log(`(presets rendered up to ${headroom} dB below their ${gainId}, read back at it)`);
    console.log(["preset", gainId, "RMS", "diff", "peak"].join("\t"));
    const diffs = [];
    const outside = [];
    names.forEach((name, i) => {
      const { rms, peak, finite } = results[i];
      const diff = rms - input.rms;
      diffs.push(diff);
      if (!finite || Math.abs(diff) > limit || peak >= 0) outside.push(name);
      console.log(
        [name, gainOf(name).toFixed(1), rms.toFixed(1), diff.toFixed(1), peak.toFixed(1)].join("\t"),
      );
    });
    console.log(
      `difference from the input: ${Math.min(...diffs).toFixed(1)} to ${Math.max(...diffs).toFixed(1)} dB`,
    );
    if (outside.length) console.log(`out of range: ${outside.join(", ")}`);
    process.exitCode = outside.length ? 1 : 0;
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}
