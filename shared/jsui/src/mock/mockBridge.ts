/**
 * A stand-in for the plug-in, for developing the page in a plain browser and for the page check: it answers
 * the natives and sends the events with plausible data. It says nothing about the plug-in itself.
 *
 * `npm run dev --workspace @kestrune/page-<product>` serves a page with it at the product's development address.
 * Query options: a parameter identifier sets its starting value (engine=3), theme=light, users (two presets of
 * the user's), update (a newer version to announce) and notice (the host notice).
 */

export type MockText = (value: number) => string;

export interface MockParameter {
  id: string;
  name: string;
  kind: "slider" | "toggle" | "choice";
  start?: number;
  end?: number;
  /** The value at the middle of the travel, for skewed ranges. */
  centre?: number;
  interval?: number;
  initial: number;
  choices?: string[];
  text?: MockText;
}

export interface MockEmitter {
  emit(event: string, payload: unknown): void;
  plain(id: string): number;
  /** Sets a parameter as the host or the plug-in would, and tells the page. */
  set(id: string, plain: number): void;
}

export interface MockProduct {
  product: string;
  slug: string;
  parameters: MockParameter[];
  factoryPresets: string[];
  natives?: Record<string, (args: unknown[]) => unknown>;
  /** Called every tickMs (22 ms unless given), as the editor's timer would. */
  tick?: (bridge: MockEmitter, seconds: number) => void;
  tickMs?: number;
}

/** What the page asked of the stand-in, in order, for the page check to read. */
export type MockLogEntry =
  { native: string; params: unknown[] } | { relay: string; event: string; value?: unknown };

declare global {
  interface Window {
    mockLog?: MockLogEntry[];
    /** The parameter identifiers by parameter index. */
    mockParameters?: string[];
  }
}

interface Slot {
  p: MockParameter;
  plain: number;
}

const options = new URLSearchParams(location.search);

export function installMockBridge(product: MockProduct): MockEmitter {
  const slots = new Map<string, Slot>(product.parameters.map((p) => [p.id, { p, plain: p.initial }]));
  for (const [key, value] of options) {
    const slot = slots.get(key);
    if (slot) slot.plain = Number(value);
  }

  const send = (eventId: string, payload: unknown) =>
    setTimeout(() => window.__JUCE__?.backend?.emitByBackend(eventId, JSON.stringify(payload ?? null)), 0);

  const range = (p: MockParameter) => ({ start: p.start ?? 0, end: p.end ?? 1 });
  const skew = (p: MockParameter) => {
    const { start, end } = range(p);
    return p.centre !== undefined ? Math.log(0.5) / Math.log((p.centre - start) / (end - start)) : 1;
  };
  const text = (slot: Slot) => {
    const { p, plain } = slot;
    if (p.kind === "toggle") return plain > 0.5 ? "On" : "Off";
    if (p.kind === "choice") return p.choices?.[Math.round(plain)] ?? "";
    return p.text ? p.text(plain) : plain.toFixed(2);
  };
  const indexOf = (id: string) => product.parameters.findIndex((p) => p.id === id);

  // Preset state: what is loaded, and whether anything moved since.
  let current = { kind: "factory", name: "Init", modified: false };
  const user: string[] = options.has("users") ? ["Late Night", "My Room"] : [];
  const status = () => ({
    factory: product.factoryPresets,
    user,
    currentKind: current.kind,
    currentName: current.name,
    modified: current.modified,
    canAuthor: false,
  });
  const result = (ok: boolean, error = "") => ({ ...status(), ok, error });
  const touched = () => {
    if (!current.modified) {
      current.modified = true;
      send("presetSelection", null);
    }
  };

  const announce = options.has("update");
  let checking = false;
  let automatic = true;
  let announced = "";
  const serviceStatus = () => ({
    product: product.slug,
    ok: true,
    message: "",
    version: "0.13.0",
    updates: {
      enabled: true,
      automatic,
      checking,
      reached: true,
      checked: "2026-12-28T09:12:00.000Z",
      latest: announce ? "0.14.0" : "0.13.0",
      available: announce,
      announce: announce && announced !== "0.14.0",
    },
  });

  const setPlain = (id: string, plain: number, from: "page" | "host") => {
    const slot = slots.get(id);
    if (!slot) return;
    slot.plain = plain;
    const p = slot.p;
    if (p.kind === "slider") send(`__juce__slider${id}`, { eventType: "valueChanged", value: plain });
    else if (p.kind === "toggle")
      send(`__juce__toggle${id}`, { eventType: "valueChanged", value: plain > 0.5 });
    else {
      const n = (p.choices?.length ?? 1) - 1;
      send(`__juce__comboBox${id}`, { eventType: "valueChanged", value: n > 0 ? plain / n : 0 });
    }
    if (from === "page") touched();
  };

  const natives: Record<string, (args: unknown[]) => unknown> = {
    reportContentSize: () => true,
    formatKnobValue: ([id]) => {
      const slot = slots.get(String(id ?? ""));
      return slot ? text(slot) : "";
    },
    parameterDefaults: () => Object.fromEntries(product.parameters.map((p) => [p.id, p.initial])),
    presetList: () => status(),
    presetLoad: ([kind, name]) => {
      const list = kind === "user" ? user : product.factoryPresets;
      if (typeof name !== "string" || !list.includes(name))
        return result(false, "That preset is no longer there.");
      current = { kind: kind === "user" ? "user" : "factory", name, modified: false };
      return result(true);
    },
    presetSave: (args) => {
      if (args.length < 2) return result(false, "No preset name.");
      if (args[0] !== "user") return result(false, "This build cannot write factory presets.");
      const name = String(args[1]).trim();
      if (!name) return result(false, "Give the preset a name.");
      if (!user.includes(name)) user.push(name);
      user.sort();
      current = { kind: "user", name, modified: false };
      return result(true);
    },
    presetStep: ([count]) => {
      const all = [...product.factoryPresets.map((n) => ["factory", n]), ...user.map((n) => ["user", n])];
      const at = all.findIndex(([k, n]) => k === current.kind && n === current.name);
      const next = all[(((at + Number(count ?? 1)) % all.length) + all.length) % all.length];
      if (next) current = { kind: next[0]!, name: next[1]!, modified: false };
      return status();
    },
    presetDelete: ([name]) => {
      const at = user.indexOf(String(name ?? ""));
      if (at < 0) return result(false, "Could not delete that preset.");
      user.splice(at, 1);
      return result(true);
    },
    presetUpdateFactory: () => result(false, "This build cannot write factory presets."),
    presetDeleteFactory: () => result(false, "This build cannot delete factory presets."),
    presetRandomize: () => {
      for (const { p } of slots.values())
        if (
          p.kind === "slider" &&
          !p.id.includes(".band.") &&
          !p.id.includes(".split.") &&
          p.id !== "level"
        ) {
          const { start, end } = range(p);
          setPlain(p.id, start + Math.pow(Math.random(), 1 / skew(p)) * (end - start), "host");
        }
      current = { kind: "factory", name: "", modified: true };
      return status();
    },
    rememberFaceTheme: () => true,
    cornerResizeStart: () => true,
    cornerResizeDrag: () => true,
    cornerResizeEnd: () => true,
    cornerResizeInset: () => 0,
    hostNoticeStatus: () => ({ notice: options.has("notice") ? "liveAutoScale" : "" }),
    hostNoticeShown: () => true,
    hostNoticeDismiss: () => true,
    serviceOpen: () => true,
    updateCheck: () => {
      checking = true;
      setTimeout(() => {
        checking = false;
        send("serviceChanged", serviceStatus());
      }, 900);
      return serviceStatus();
    },
    updateSetAutomatic: ([on]) => {
      automatic = on === true;
      return serviceStatus();
    },
    updateAnnounced: ([version]) => {
      announced = String(version ?? "");
      return serviceStatus();
    },
    ...product.natives,
  };

  const log: MockLogEntry[] = (window.mockLog = []);
  const onMessage = (message: string) => {
    const { eventId, payload } = JSON.parse(message) as { eventId: string; payload: Record<string, unknown> };
    if (eventId === "__juce__invoke") {
      log.push({ native: String(payload.name), params: (payload.params as unknown[]) ?? [] });
      const native = natives[String(payload.name)];
      const answer = native ? native((payload.params as unknown[]) ?? []) : null;
      send("__juce__complete", { promiseId: payload.resultId, result: answer });
      return;
    }
    const relay = /^__juce__(slider|toggle|comboBox)(.*)$/.exec(eventId);
    if (!relay) return;
    const slot = slots.get(relay[2]!);
    if (!slot) return;
    const p = slot.p;
    if (payload.eventType !== "requestInitialUpdate")
      log.push({ relay: p.id, event: String(payload.eventType), value: payload.value });
    if (payload.eventType === "requestInitialUpdate") {
      const properties: Record<string, unknown> = { name: p.name, parameterIndex: indexOf(p.id) };
      if (p.kind === "slider") {
        const { start, end } = range(p);
        const interval = p.interval ?? 0;
        Object.assign(properties, {
          start,
          end,
          skew: skew(p),
          label: "",
          interval,
          numSteps: interval > 0 ? Math.floor((end - start) / interval) + 1 : 0x7fffffff,
        });
      }
      if (p.kind === "choice") properties.choices = p.choices ?? [];
      send(eventId, { eventType: "propertiesChanged", ...properties });
      setPlain(p.id, slot.plain, "host");
    } else if (payload.eventType === "valueChanged") {
      const v = payload.value;
      if (p.kind === "slider") slot.plain = Number(v);
      else if (p.kind === "toggle") slot.plain = v ? 1 : 0;
      else slot.plain = Math.round(Number(v) * ((p.choices?.length ?? 1) - 1));
      touched();
    }
  };

  const ids = (kind: MockParameter["kind"]) =>
    product.parameters.filter((p) => p.kind === kind).map((p) => p.id);
  const theme = options.get("theme");
  window.__JUCE__ = {
    postMessage: onMessage,
    initialisationData: {
      __juce__platform: [],
      __juce__functions: Object.keys(natives),
      __juce__registeredGlobalEventIds: [],
      __juce__sliders: ids("slider"),
      __juce__toggles: ids("toggle"),
      __juce__comboBoxes: ids("choice"),
      serviceStatus: [serviceStatus()],
      ...(theme ? { faceTheme: [theme] } : {}),
    },
  };

  window.mockParameters = product.parameters.map((p) => p.id);
  const bridge: MockEmitter = {
    emit: (event, payload) => window.__JUCE__?.backend?.emitByBackend(event, JSON.stringify(payload)),
    plain: (id) => slots.get(id)?.plain ?? 0,
    set: (id, plain) => setPlain(id, plain, "host"),
  };
  if (product.tick) {
    const started = performance.now();
    setInterval(() => product.tick?.(bridge, (performance.now() - started) / 1000), product.tickMs ?? 22);
  }
  return bridge;
}

/** Texts in the manner of the plug-in's, close enough to lay the page out. */
export const mockText = {
  percent: (v: number) => `${Math.round(v)} %`,
  signedPercent: (v: number) => `${v > 0 ? "+" : ""}${Math.round(v)} %`,
  fraction: (v: number) => `${Math.round(v * 100)} %`,
  hertz: (v: number) => (v >= 1000 ? `${(v / 1000).toFixed(1)} kHz` : `${Math.round(v)} Hz`),
  rate: (v: number) => `${v < 10 ? v.toFixed(2) : v.toFixed(1)} Hz`,
  seconds: (v: number) => (v < 1 ? `${Math.round(v * 1000)} ms` : `${v.toFixed(2)} s`),
  ms: (v: number) => (v < 10 ? `${v.toFixed(2)} ms` : `${Math.round(v)} ms`),
  decibels: (v: number) => `${v > 0 ? "+" : ""}${v.toFixed(1)} dB`,
  degrees: (v: number) => `${Math.round(v)}°`,
  semitones: (v: number) => `${v > 0 ? "+" : ""}${v.toFixed(v % 1 === 0 ? 0 : 2)} st`,
};

/** The five band controls of every engine. */
export function mockBandSplit(prefixes: [string, string][]): MockParameter[] {
  return prefixes.flatMap(([prefix, name]) => [
    ...(["lo", "mid", "hi"] as const).map((b) => ({
      id: `${prefix}band.${b}`,
      name: `${name} ${b === "lo" ? "Low" : b === "mid" ? "Mid" : "High"} Band Mix`,
      kind: "slider" as const,
      initial: 1,
      text: mockText.fraction,
    })),
    ...(["lo", "hi"] as const).map((s) => ({
      id: `${prefix}split.${s}`,
      name: `${name} ${s === "lo" ? "Low/Mid" : "Mid/High"} Split`,
      kind: "slider" as const,
      start: 40,
      end: 12000,
      centre: 693,
      initial: s === "lo" ? 250 : 2500,
      text: mockText.hertz,
    })),
  ]);
}

export const percent = (id: string, name: string, initial: number): MockParameter => ({
  id,
  name,
  kind: "slider",
  start: 0,
  end: 100,
  interval: 0.1,
  initial,
  text: mockText.percent,
});

const eqBandTypes = [
  "Low Cut 48",
  "Low Cut 12",
  "Low Shelf",
  "Bell",
  "Notch",
  "High Shelf",
  "High Cut 12",
  "High Cut 48",
];
// Type, frequency in Hz and on for each band, as the plug-in's EQ starts.
const eqBandDefaults: [number, number, number][] = [
  [0, 40, 0],
  [2, 100, 1],
  [3, 250, 1],
  [3, 600, 1],
  [3, 1500, 1],
  [3, 3500, 1],
  [5, 8000, 1],
  [7, 16000, 0],
];

/** The shared EQ's parameters, in the plug-in's order. */
export function mockEq(): MockParameter[] {
  const gain = (id: string, name: string): MockParameter => ({
    id,
    name,
    kind: "slider",
    start: -15,
    end: 15,
    interval: 0.1,
    initial: 0,
    text: mockText.decibels,
  });
  return [
    { id: "eq.on", name: "EQ On", kind: "toggle", initial: 1 },
    { id: "eq.mode", name: "EQ Mode", kind: "choice", initial: 0, choices: ["Simple", "Advanced"] },
    gain("eq.low", "EQ Low"),
    gain("eq.mid", "EQ Mid"),
    gain("eq.high", "EQ High"),
    ...eqBandDefaults.flatMap(([type, freq, on], i): MockParameter[] => [
      { id: `eq.b${i + 1}.on`, name: `EQ ${i + 1} On`, kind: "toggle", initial: on },
      {
        id: `eq.b${i + 1}.type`,
        name: `EQ ${i + 1} Type`,
        kind: "choice",
        initial: type,
        choices: eqBandTypes,
      },
      {
        id: `eq.b${i + 1}.freq`,
        name: `EQ ${i + 1} Freq`,
        kind: "slider",
        start: 20,
        end: 20000,
        centre: 632,
        initial: freq,
        text: mockText.hertz,
      },
      gain(`eq.b${i + 1}.gain`, `EQ ${i + 1} Gain`),
      {
        id: `eq.b${i + 1}.q`,
        name: `EQ ${i + 1} Q`,
        kind: "slider",
        start: 0.1,
        end: 18,
        centre: 1,
        interval: 0.01,
        initial: 0.71,
        text: (v) => v.toFixed(2),
      },
    ]),
  ];
}

/** The header tools' natives: the tuner and the EQ spectrum switched on and off. */
export const mockHeaderNatives: Record<string, (args: unknown[]) => unknown> = {
  tunerSetOpen: (args) => ({ open: Boolean(args[0]), mute: false }),
  tunerSetMute: (args) => ({ open: true, mute: Boolean(args[0]) }),
  eqSpectrumSetOpen: (args) => Boolean(args[0]),
};

/** One tick of the header tools: a slightly wandering A and a moving spectrum. */
export function emitMockHeaderTools(emitter: MockEmitter, seconds: number): void {
  emitter.emit("tuner", {
    signal: true,
    holding: false,
    note: "A",
    octave: 4,
    cents: 6 * Math.sin(seconds * 3),
    hz: 440,
    mute: false,
  });
  emitter.emit("eqSpectrum", {
    db: Array.from({ length: 160 }, (_, k) => -30 - k * 0.25 + 6 * Math.sin(k / 9 + seconds * 4)),
  });
}

export const mockToggle = (id: string, name: string, initial = 0): MockParameter => ({
  id,
  name,
  kind: "toggle",
  initial,
});

export const mockChoice = (id: string, name: string, choices: string[], initial = 0): MockParameter => ({
  id,
  name,
  kind: "choice",
  initial,
  choices,
});

/** A control over the travel 0..1 with a text of its own: a time or rate whose scale the text gives. */
export const mockUnit = (id: string, name: string, initial: number, text: MockText): MockParameter => ({
  id,
  name,
  kind: "slider",
  initial,
  text,
});

/** A bipolar amount, -100 % to +100 % with the centre at rest. */
export const mockBipolar = (id: string, name: string): MockParameter => ({
  id,
  name,
  kind: "slider",
  start: -100,
  end: 100,
  interval: 0.1,
  initial: 0,
  text: mockText.signedPercent,
});

/** A level in decibels, in tenths. */
export const mockDecibels = (
  id: string,
  name: string,
  start: number,
  end: number,
  initial = 0,
): MockParameter => ({
  id,
  name,
  kind: "slider",
  start,
  end,
  interval: 0.1,
  initial,
  text: mockText.decibels,
});

/** The note divisions of the tempo-synced times, longest first. */
export const mockDivisions = [
  "1/1.",
  "1/1",
  "1/2.",
  "1/1T",
  "1/2",
  "1/4.",
  "1/2T",
  "1/4",
  "1/8.",
  "1/4T",
  "1/8",
  "1/16.",
  "1/8T",
  "1/16",
  "1/32",
];
