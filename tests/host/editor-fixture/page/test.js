// Drives the editor's natives and relays through the framework's front end and reports each measurement as one
// line, "<what> <value>", for the test to judge. The page itself judges nothing.
import * as Juce from "./juce/index.js";

const call = (name, ...args) => Juce.getNativeFunction(name)(...args);
const report = (line) => call("testReport", line);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const size = async () => (await call("editorSize")).join("x");
const value = (id) => call("parameterValue", id);

async function until(what, test, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const result = await test();
    if (result) return result;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(20);
  }
}

// Resolves with the next call of a control's valueChangedEvent.
function nextChange(control) {
  return new Promise((resolve) => {
    const id = control.valueChangedEvent.addListener(() => {
      control.valueChangedEvent.removeListener(id);
      resolve();
    });
  });
}

let presetSelections = 0;
window.__JUCE__.backend.addEventListener("presetSelection", () => ++presetSelections);

async function firstOpening() {
  await report("opened " + (await size()));
  await call("reportContentSize", 300, 500);
  await report("reported " + (await size()));

  // Relays, page to host and host to page.
  const gain = Juce.getSliderState("gain");
  await until("the gain relay's range", () => gain.properties.end !== 1);
  const before = await value("gain");
  gain.sliderDragStarted();
  gain.setNormalisedValue(0.25);
  gain.sliderDragEnded();
  await until("the gain parameter to move", async () => (await value("gain")) !== before);
  await report("gain.fromPage " + (await value("gain")));

  const changed = nextChange(gain);
  await call("setParameter", "gain", 0.75);
  await changed;
  await report("gain.onPage " + gain.getScaledValue());

  const bypass = Juce.getToggleState("bypass");
  const toggled = nextChange(bypass);
  await call("setParameter", "bypass", 1);
  await toggled;
  await report("bypass.onPage " + bypass.getValue());

  const mode = Juce.getComboBoxState("mode");
  await until("the mode relay's choices", () => mode.properties.choices.length > 0);
  await report("mode.choices " + JSON.stringify(mode.properties.choices));
  mode.setChoiceIndex(2);
  await until("the mode parameter to move", async () => (await value("mode")) !== 0);
  await report("mode.fromPage " + (await value("mode")));

  // A preset whose name is far from ASCII, saved, listed, loaded and deleted.
  const name = "Åsa — Ünïcødé 雪";
  await call("setParameter", "gain", 0.25);
  const saved = await call("presetSave", "user", name);
  await report("preset.saved " + JSON.stringify([saved.ok, saved.error, saved.currentName]));
  await report("preset.listed " + JSON.stringify((await call("presetList")).user));
  await call("setParameter", "gain", 1);
  const loaded = await call("presetLoad", "user", name);
  await report("preset.loaded " + JSON.stringify([loaded.ok, loaded.currentName]));
  await report("preset.gainAfterLoad " + (await value("gain")));
  const deleted = await call("presetDelete", name);
  await report("preset.deleted " + deleted.ok);
  await report("preset.listedAfterDelete " + JSON.stringify((await call("presetList")).user));

  // A native that fails answers with a text for the user; the page shows it.
  const failed = await call("presetLoad", "user", "Nobody Saved This");
  document.getElementById("error").textContent = failed.error;
  await report("failure " + JSON.stringify([failed.ok, document.getElementById("error").textContent]));

  await report("knobText " + JSON.stringify([await call("formatKnobValue", "mode"), await call("formatKnobValue", "nothing")]));

  // A theme and a size for the next opening.
  await call("rememberFaceTheme", "dusk");
  await call("cornerResizeStart");
  await call("cornerResizeDrag", 60, 100);
  await call("cornerResizeEnd");
  await until("the drag to resize the editor", async () => (await size()) !== "300x500");
  await report("dragged " + (await size()));

  await until("a presetSelection event", () => presetSelections > 0);
  await report("presetSelection seen");
}

async function reopening() {
  await report("opened " + (await size()));
  const data = window.__JUCE__.initialisationData;
  await report("theme " + JSON.stringify(data.faceTheme));
  await report("designSize " + JSON.stringify(data.faceDesignSize));
  await call("reportContentSize", 300, 500);
  await report("reported " + (await size()));
}

try {
  if ((await call("testPhase")) === "reopened") await reopening();
  else await firstOpening();
} catch (error) {
  await report("error " + error);
}
await report("done");
