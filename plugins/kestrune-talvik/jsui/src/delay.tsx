/** The delay unit: type, both times with their link and unit, the echo pattern, the input meter, the tape and
 * filter colour, and mix and level. */
import { useSignal, useSignalEffect } from "@preact/signals";
import { useEffect, useMemo, useRef } from "preact/hooks";
import { callNative, onEvent, reportFailure } from "@kestrune/jsui/bridge/backend";
import { choice, slider, toggle } from "@kestrune/jsui/bridge/relays";
import { Segmented } from "@kestrune/jsui/controls/Choice";
import { Knob } from "@kestrune/jsui/controls/Knob";
import { Toggle } from "@kestrune/jsui/controls/Toggle";
import { Canvas, palette, type Painter } from "@kestrune/jsui/displays/Canvas";
import { caption, grid } from "@kestrune/jsui/displays/draw";
import { Controls } from "@kestrune/jsui/panels/EngineStrip";

const patternWidth = 190;
const patternHeight = 76;
const longestWindowMs = 3000;
const shortestWindowMs = 500;
const repeatsInWindow = 8;
const repeatsShown = 12;

/** The input meter as the plug-in last sent it, and when the last note struck (ms), which lights the dot. */
interface Meter {
  level: number;
  strikes: number;
  struck: number;
}

const flashFadeMs = 180;

export function DelayStrip() {
  const times = useSignal<[number, number]>([250, 250]);
  // The meter changes on most ticks and only its canvas shows it; the tempo changes rarely and re-renders.
  const meter = useRef<Meter>({ level: 0, strikes: 0, struck: -flashFadeMs });
  const bpm = useSignal(120);
  const relays = useMemo(
    () => ({
      left: slider("dly.ltime"),
      right: slider("dly.rtime"),
      feedback: slider("dly.fb"),
      link: toggle("dly.sync"),
      unit: toggle("dly.timeunit"),
      type: choice("dly.dtype"),
    }),
    [],
  );

  // The plug-in knows the effective times: tempo, link and unit; ask again whenever one of them moves.
  useSignalEffect(() => {
    void relays.left.plain.value;
    void relays.right.plain.value;
    void relays.link.value.value;
    void relays.unit.value.value;
    void bpm.value;
    callNative("getDelayTimesMs")
      .then((answer) => {
        if (!Array.isArray(answer) || answer.length !== 2) return;
        const next: [number, number] = [Number(answer[0]), Number(answer[1])];
        const [left, right] = times.peek();
        if (next[0] !== left || next[1] !== right) times.value = next;
      })
      .catch(reportFailure);
  });

  const painter = useRef<Painter | null>(null);
  useEffect(
    () =>
      onEvent("delayMeter", (payload) => {
        const m = payload as { level?: unknown; strikes?: unknown; bpm?: unknown } | null;
        const level = Number(m?.level ?? 0);
        const strikes = Number(m?.strikes ?? 0);
        const last = meter.current;
        bpm.value = Number(m?.bpm ?? 120);
        if (level === last.level && strikes === last.strikes) return;
        meter.current = {
          level,
          strikes,
          struck: strikes !== last.strikes ? performance.now() : last.struck,
        };
        painter.current?.invalidate();
      }),
    [],
  );

  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p, 6, 2);
    const [left, right] = times.peek();
    const fb = Math.min(0.98, relays.feedback.plain.peek() / 100);
    const type = relays.type.index.peek();
    // Room for several repeats of the longer side, within the longest and shortest windows.
    const windowMs = Math.min(
      longestWindowMs,
      Math.max(shortestWindowMs, repeatsInWindow * Math.max(left, right)),
    );
    const x = (ms: number) => 4 + (ms / windowMs) * (w - 8);
    const mid = h / 2;
    // Each side's repeats as bars: left above the centre, right below; ping pong alternates the sides.
    for (let side = 0; side < 2; side++) {
      const step = side === 0 ? left : right;
      let gain = 1;
      for (let n = 1; n <= repeatsShown; n++) {
        const at = type === 2 ? left * n : step * n + (type === 1 && side === 1 ? step * 0.5 : 0);
        if (x(at) > w - 2) break;
        const up = type === 2 ? n % 2 === 1 : side === 0;
        if (type === 2 && side === 1) break;
        const length = (mid - 8) * gain;
        g.fillStyle = n === 1 ? p.accent : p.accentSoft;
        g.fillRect(Math.round(x(at)) - 1, up ? mid - length : mid, 3, length);
        gain *= fb;
        if (gain < 0.02) break;
      }
    }
    g.fillStyle = p.line;
    g.fillRect(0, Math.round(mid), w, 1);
    caption(g, "L", 5, 4, p);
    caption(g, "R", 5, h - 14, p);
    caption(g, `${Math.round(bpm.peek())} BPM`, w - 5, 4, p, "right");
  };

  const drawMeter = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const { level: peak, struck } = meter.current;
    const level = Math.min(1, Math.max(0, peak));
    const flash = Math.max(0, 1 - (performance.now() - struck) / flashFadeMs);
    g.fillStyle = p.level;
    g.fillRect(0, 0, w, h);
    g.fillStyle = p.accent;
    g.fillRect(0, 0, Math.round(level * (w - 10)), h);
    g.globalAlpha = Math.max(0.15, flash);
    g.fillStyle = p.ink;
    g.beginPath();
    g.arc(w - 4, h / 2, 2.5, 0, 2 * Math.PI);
    g.fill();
    g.globalAlpha = 1;
    if (flash > 0) painter.current?.invalidate(); // the dot fades frame by frame, then the meter rests
  };

  const linked = relays.link.value.value;
  const free = relays.unit.value.value;
  return (
    <>
      <Segmented id="dly.dtype" label="Delay type" tooltip="Normal, Wide or Ping Pong echoes" />
      <section class="engine delay-engine" aria-label="Delay controls">
        <Canvas
          width={patternWidth}
          height={patternHeight}
          draw={draw}
          label="Echo pattern"
          watch={() => {
            void times.value;
            void relays.feedback.plain.value;
            void relays.type.index.value;
            void bpm.value;
          }}
        />
        <div class="delay-meter" title="Input level; the dot lights on every note the delay hears">
          <span class="delay-meter-label">Input</span>
          <Canvas
            width={148}
            height={6}
            draw={drawMeter}
            label="Input meter"
            painter={(p) => {
              painter.current = p;
              return () => (painter.current = null);
            }}
          />
        </div>
        <Controls>
          <Knob
            id="dly.ltime"
            label={linked ? "Time" : "Left"}
            size="m"
            textFollows={["dly.timeunit", "dly.sync"]}
            tooltip={free ? "Left delay time" : "Left delay time as a tempo division"}
          />
          <Knob
            id="dly.rtime"
            label="Right"
            size="m"
            textFollows={["dly.timeunit", "dly.sync"]}
            idle={linked}
            tooltip={linked ? "Linked: both sides follow the side touched last" : "Right delay time"}
          />
          <Knob id="dly.fb" label="Feedback" size="m" tooltip="How much of each echo returns" />
        </Controls>
        <div class="controls-row">
          <Toggle id="dly.sync" label="Link L/R" tooltip="Both sides follow the side touched last" />
          <Toggle id="dly.timeunit" label="Free time" tooltip="Off: tempo divisions. On: milliseconds" />
        </div>
        <Controls>
          <Knob id="dly.tape" label="Wear" size="s" tooltip="Worn tape: darker, softer repeats" />
          <Knob id="dly.flutter" label="Flutter" size="s" tooltip="Tape speed wobble" />
          <Knob id="dly.mod" label="Drift" size="s" tooltip="Slow wandering of the delay time" />
          <Knob id="dly.phaser" label="Phaser" size="s" tooltip="A phaser inside the repeats" />
          <Knob id="dly.locut" label="Low cut" size="s" tooltip="Thins the repeats" />
          <Knob id="dly.hicut" label="High cut" size="s" tooltip="Darkens the repeats" />
        </Controls>
      </section>
      <EchoTimes times={times.value} linked={linked} bpm={bpm.value} synced={!free} />
      <section class="main-controls delay-main" aria-label="Output">
        <Knob id="dly.mix" label="Mix" size="l" tooltip="Dry to wet" />
        <Knob id="dly.level" label="Level" size="m" bipolar tooltip="Level of the repeats" />
      </section>
    </>
  );
}

const msText = (ms: number) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${Math.round(ms)} ms`);

/** The times the echoes fall at, whatever the knobs show: a division at the host's tempo, or milliseconds. */
function EchoTimes(props: { times: [number, number]; linked: boolean; bpm: number; synced: boolean }) {
  const [left, right] = props.times;
  return (
    <section class="echo-times" aria-label="Echo times">
      <div class="section-title">
        <span>Echoes</span>
        <span class="section-note">{props.synced ? `at ${Math.round(props.bpm)} BPM` : "free time"}</span>
      </div>
      <div class="echo-times-row">
        <span class="echo-side">L</span>
        <span class="echo-time">{msText(left)}</span>
        <span class="echo-side">R</span>
        <span class="echo-time">{msText(right)}</span>
        {props.linked && <span class="echo-linked">linked</span>}
      </div>
    </section>
  );
}
