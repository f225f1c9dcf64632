/** The live grain field: every grain the engine starts, placed by pan and pitch, bright by gain, fading over its
 * length; and the freeze controls under it with the loop's drag handle. */
import { signal } from "@preact/signals";
import { useRef } from "preact/hooks";
import { callNative, NativeError, onEvent, reportFailure } from "@kestrune/jsui/bridge/backend";
import { toggle } from "@kestrune/jsui/bridge/relays";
import { Toggle } from "@kestrune/jsui/controls/Toggle";
import { Canvas, palette, type Draw } from "@kestrune/jsui/displays/Canvas";
import { caption } from "@kestrune/jsui/displays/draw";
import { notify, usePainterOn, type Listeners } from "./painter";

const fieldWidth = 424;
const fieldHeight = 206;
const octaveSpan = 3; // from the bottom to the top of the field: the layers an octave apart and a scale step beyond
const shownSeconds = { least: 0.6, most: 2 }; // how long a grain stays visible, from its length
const mostGrains = 600;
const edgePixels = 10; // keeps the highest and lowest grains whole inside the field

interface Grain {
  octaves: number;
  pan: number;
  gain: number;
  seconds: number;
  reversed: boolean;
  scatter: number;
  born: number; // ms
}

const grains: Grain[] = [];
/** The two mixer meters from the last grain display, 0..1 peak. */
export const meters = { level: 0, dry: 0, listeners: new Set() as Listeners };
export const tempoText = signal("");
export const loopWaiting = signal(false);

function takeCosmos(payload: unknown): void {
  const p = payload as { grains?: unknown; level?: unknown; dry?: unknown } | null;
  const now = performance.now();
  if (Array.isArray(p?.grains))
    for (const g of p.grains) {
      if (!Array.isArray(g) || g.length < 6) continue;
      const [octaves, pan, gain, seconds, reversed, scatter] = g.map(Number) as number[];
      grains.push({
        octaves: octaves || 0,
        pan: pan || 0,
        gain: gain || 0,
        seconds: seconds || 0,
        reversed: reversed === 1,
        scatter: scatter || 0,
        born: now,
      });
    }
  if (grains.length > mostGrains) grains.splice(0, grains.length - mostGrains);
  const level = Number(p?.level) || 0;
  const dry = Number(p?.dry) || 0;
  // Nothing new and nothing moving: the displays keep their picture.
  if (grains.length === 0 && level === meters.level && dry === meters.dry) return;
  meters.level = level;
  meters.dry = dry;
  notify(meters.listeners);
}

/** Follows the grain display, the tempo and the loop's waiting state while the page lives. */
export function followGrains(): () => void {
  const stops = [
    onEvent("grainCosmos", takeCosmos),
    onEvent("grainTempo", (payload) => {
      const t = payload as { bpm?: unknown; loopWaiting?: unknown } | null;
      const bpm = Number(t?.bpm);
      tempoText.value =
        Number.isFinite(bpm) && bpm > 0
          ? `${bpm.toFixed(Math.abs(bpm - Math.round(bpm)) < 0.05 ? 0 : 1)} BPM`
          : "";
      loopWaiting.value = Boolean(t?.loopWaiting);
    }),
  ];
  return () => stops.forEach((stop) => stop());
}

const largestGlowPixels = 24; // the reach of the longest grain's glow

const pictures = new Map<string, { key: string; image: HTMLCanvasElement }>();

/** A picture drawn once into a canvas of its own, and again only when its key (theme, density) changes: while
 * grains live the field repaints on every frame, and its gradients and texts would cost it most of its time. */
function picture(name: string, key: string, width: number, height: number, density: number, paint: Draw) {
  const kept = pictures.get(name);
  if (kept?.key === key) return kept.image;
  const image = kept?.image ?? document.createElement("canvas");
  image.width = Math.round(width * density);
  image.height = Math.round(height * density);
  const g = image.getContext("2d")!;
  g.setTransform(density, 0, 0, density, 0, 0);
  paint(g, width, height);
  pictures.set(name, { key, image });
  return image;
}

const fieldY = (octaves: number, h: number) => h / 2 - (octaves / octaveSpan) * (h - 2 * edgePixels);

/** The octave and centre lines with their captions, under the grains. */
function drawGround(g: CanvasRenderingContext2D, w: number, h: number, p: ReturnType<typeof palette>) {
  const y = (octaves: number) => fieldY(octaves, h);
  g.lineWidth = 1;
  g.strokeStyle = p.grid;
  g.beginPath();
  for (const o of [-1, 0, 1]) {
    const py = Math.round(y(o)) + 0.5;
    g.moveTo(0, py);
    g.lineTo(w, py);
  }
  g.moveTo(Math.round(w / 2) + 0.5, 0);
  g.lineTo(Math.round(w / 2) + 0.5, h);
  g.stroke();
  caption(g, "+1 oct", 6, y(1) - 13, p);
  caption(g, "0", 6, y(0) - 13, p);
  caption(g, "-1 oct", 6, y(-1) - 13, p);
  caption(g, "L", 6, h - 14, p);
  caption(g, "R", w - 6, h - 14, p, "right");
}

/** A grain's glow, filling a square of the given side. */
function drawGlow(g: CanvasRenderingContext2D, side: number, p: ReturnType<typeof palette>) {
  const radius = side / 2;
  const glow = g.createRadialGradient(radius, radius, 0, radius, radius, radius);
  glow.addColorStop(0, p.ink);
  glow.addColorStop(0.22, p.accent);
  glow.addColorStop(0.5, p.accentSoft);
  glow.addColorStop(1, "transparent");
  g.fillStyle = glow;
  g.fillRect(0, 0, side, side);
}

const lifetime = (g: Grain) =>
  Math.min(shownSeconds.most, Math.max(shownSeconds.least, 0.45 + g.seconds * 2)) * 1000;

export function GrainField() {
  const { painter, hand } = usePainterOn(meters.listeners);
  const frozen = toggle("freeze");

  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const y = (octaves: number) => fieldY(octaves, h);
    const density = g.getTransform().a;
    const theme = `${p.grid} ${p.text} ${p.ink} ${p.accent} ${p.accentSoft} ${density}`;
    g.drawImage(
      picture("ground", `${theme} ${w} ${h}`, w, h, density, (c) => drawGround(c, w, h, p)),
      0,
      0,
      w,
      h,
    );
    const glowSize = 2 * largestGlowPixels;
    const glow = picture("glow", theme, glowSize, glowSize, density, (c) => drawGlow(c, glowSize, p));

    const now = performance.now();
    const light = document.documentElement.dataset.theme === "light";
    g.globalCompositeOperation = light ? "source-over" : "lighter"; // overlapping grains glow in the dark
    let alive = 0;
    for (let i = grains.length - 1; i >= 0; i--) {
      const grain = grains[i]!;
      const age = (now - grain.born) / lifetime(grain);
      if (age >= 1) {
        grains.splice(0, i + 1); // older ones have faded too
        break;
      }
      alive++;
      // A grain drifts sideways by where in the buffer it read, the further the more it scattered.
      const px = w / 2 + grain.pan * (w / 2 - 12) + grain.scatter * 16 * age;
      const py = y(Math.max(-octaveSpan / 2, Math.min(octaveSpan / 2, grain.octaves)));
      const r = (3 + Math.sqrt(Math.min(1, grain.seconds)) * 10) * (0.55 + 0.45 * (1 - age));
      const brightness = Math.min(1, 0.3 + 0.7 * Math.sqrt(Math.max(0, grain.gain))) * (1 - age);
      g.globalAlpha = brightness;
      if (grain.reversed) {
        g.beginPath();
        g.arc(px, py, r * 0.8, 0, 2 * Math.PI);
        g.strokeStyle = p.ink;
        g.lineWidth = 1.3;
        g.stroke();
        g.beginPath(); // the arrow of a grain that plays backwards
        g.moveTo(px - r * 0.8 - 4, py);
        g.lineTo(px - r * 0.8 + 1, py - 3);
        g.lineTo(px - r * 0.8 + 1, py + 3);
        g.closePath();
        g.fillStyle = p.ink;
        g.fill();
      } else {
        const reach = r * 1.8;
        g.drawImage(glow, px - reach, py - reach, 2 * reach, 2 * reach);
      }
    }
    g.globalCompositeOperation = "source-over";
    g.globalAlpha = 1;
    if (frozen.value.peek())
      caption(g, loopWaiting.peek() ? "waiting for the loop" : "frozen", w - 6, 5, p, "right");
    if (alive > 0) painter.current?.invalidate();
  };

  return (
    <div class="grain-field">
      <Canvas
        width={fieldWidth}
        height={fieldHeight}
        draw={draw}
        label="Live grain field: pitch up, pan across, brightness by gain, reversed grains as rings"
        watch={() => {
          void frozen.value.value;
          void loopWaiting.value;
        }}
        painter={hand}
      />
    </div>
  );
}

/** Freeze with its waiting state, the loop's sync and the handle that drags the loop out as a WAV file. */
export function FreezeBar() {
  const freeze = toggle("freeze");
  const on = freeze.value.value;
  const waiting = on && loopWaiting.value;
  return (
    <div class="freeze-bar">
      <button
        type="button"
        class={`freeze${on ? " is-on" : ""}${waiting ? " is-waiting" : ""}`}
        role="switch"
        aria-checked={on}
        title="Freeze: keep the last loop of grains playing"
        data-parameter-index={freeze.parameterIndex}
        onClick={() => freeze.set(!freeze.value.peek())}
      >
        <span class="freeze-led" aria-hidden="true" />
        {waiting ? "Waiting…" : on ? "Frozen" : "Freeze"}
      </button>
      <Toggle id="loopsync" label="Loop Sync" tooltip="Start and end the frozen loop on the host's bar" />
      <LoopHandle />
    </div>
  );
}

const dragStartPixels = 6;

function LoopHandle() {
  const start = useRef<{ x: number; y: number; pointer: number } | null>(null);
  const exportLoop = (mode: "drag" | "reveal") =>
    callNative("loopExport", mode)
      .then((written) => {
        if (written === false && mode === "reveal")
          throw new NativeError("There is no whole loop to export yet: let it play through once.");
      })
      .catch(reportFailure);
  return (
    <button
      type="button"
      class="loop-handle"
      title="Drag the last loop onto a track, or click to show it as a WAV file"
      aria-label="Loop: drag it onto a track or click to show the file"
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        start.current = { x: e.clientX, y: e.clientY, pointer: e.pointerId };
      }}
      onPointerMove={(e) => {
        const s = start.current;
        if (!s || s.pointer !== e.pointerId) return;
        if (Math.hypot(e.clientX - s.x, e.clientY - s.y) < dragStartPixels) return;
        start.current = null;
        exportLoop("drag");
      }}
      onPointerUp={() => {
        if (start.current) exportLoop("reveal");
        start.current = null;
      }}
      onPointerLeave={() => {
        if (start.current) exportLoop("drag");
        start.current = null;
      }}
    >
      <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor">
        <path
          d="M3 5.5a5 5 0 0 1 9.6-1.8M13 10.5a5 5 0 0 1-9.6 1.8"
          stroke-width="1.5"
          stroke-linecap="round"
        />
        <path d="M12.8 1.5v2.6h-2.6M3.2 14.5v-2.6h2.6" stroke-width="1.5" stroke-linecap="round" />
      </svg>
      Loop
    </button>
  );
}
