/** The header's tuner: a note readout that opens a needle with the mute switch. */
import "../theme/tools.css";
import { useSignal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { callNative, onEvent, reportFailure } from "../bridge/backend";
import { Popup } from "./Popup";
import { Canvas, palette, type Painter } from "../displays/Canvas";
import { caption } from "../displays/draw";

interface Reading {
  signal: boolean;
  holding: boolean;
  note: string;
  octave: number;
  cents: number;
  hz: number;
  mute: boolean;
}

const silent: Reading = { signal: false, holding: false, note: "", octave: 0, cents: 0, hz: 0, mute: false };
const inTuneCents = 3;

export function TunerButton() {
  const open = useSignal(false);
  return (
    <>
      <button
        type="button"
        class="header-tool"
        aria-label="Tuner"
        title="Tuner"
        aria-expanded={open.value}
        onClick={() => (open.value = !open.value)}
      >
        <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor">
          <path d="M3 12a6 6 0 0 1 10 0M8 12 11 6" stroke-width="1.5" stroke-linecap="round" />
        </svg>
        Tuner
      </button>
      {open.value && <TunerDialog onClose={() => (open.value = false)} />}
    </>
  );
}

function TunerDialog({ onClose }: { onClose: () => void }) {
  const reading = useSignal<Reading>(silent);
  const mute = useSignal(false);
  const painter = useRef<Painter | null>(null);

  useEffect(() => {
    const stop = onEvent("tuner", (payload) => {
      const r = { ...silent, ...(payload as Partial<Reading> | null) };
      reading.value = r;
      mute.value = Boolean(r.mute);
      painter.current?.invalidate();
    });
    callNative("tunerSetOpen", true)
      .then((state) => (mute.value = Boolean((state as { mute?: boolean } | null)?.mute)))
      .catch(reportFailure);
    return () => {
      stop();
      callNative("tunerSetOpen", false).catch(reportFailure);
    };
  }, []);

  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const r = reading.peek();
    const cx = w / 2;
    const cy = h - 10;
    const radius = h - 26;
    g.lineWidth = 1;
    for (let c = -50; c <= 50; c += 10) {
      const a = (c / 50) * (Math.PI / 3) - Math.PI / 2;
      const inner = c % 50 === 0 ? radius - 12 : radius - 6;
      g.strokeStyle = c === 0 ? p.ink : p.line;
      g.beginPath();
      g.moveTo(cx + inner * Math.cos(a), cy + inner * Math.sin(a));
      g.lineTo(cx + radius * Math.cos(a), cy + radius * Math.sin(a));
      g.stroke();
    }
    if (r.signal) {
      const a = (Math.max(-50, Math.min(50, r.cents)) / 50) * (Math.PI / 3) - Math.PI / 2;
      g.strokeStyle = Math.abs(r.cents) <= inTuneCents ? p.accent : p.ink;
      g.globalAlpha = r.holding ? 0.45 : 1;
      g.lineWidth = 2;
      g.beginPath();
      g.moveTo(cx, cy);
      g.lineTo(cx + (radius - 2) * Math.cos(a), cy + (radius - 2) * Math.sin(a));
      g.stroke();
      g.globalAlpha = 1;
    }
    g.fillStyle = p.ink;
    g.beginPath();
    g.arc(cx, cy, 3, 0, 2 * Math.PI);
    g.fill();
    caption(g, "♭", 8, h - 16, p);
    caption(g, "♯", w - 8, h - 16, p, "right");
  };

  const r = reading.value;
  return (
    <Popup title="Tuner" onClose={onClose}>
      <div class="tuner">
        <div class={`tuner-note${r.signal ? "" : " is-empty"}`} aria-live="polite">
          {r.signal ? (
            <>
              {r.note}
              <sub>{r.octave}</sub>
            </>
          ) : (
            "–"
          )}
        </div>
        <div class="tuner-figures">
          {r.signal
            ? `${r.cents >= 0 ? "+" : ""}${r.cents.toFixed(0)} ct · ${r.hz.toFixed(1)} Hz`
            : "play a note"}
        </div>
        <Canvas
          width={180}
          height={96}
          draw={draw}
          label="Tuner needle"
          painter={(p) => {
            painter.current = p;
            return () => (painter.current = null);
          }}
        />
        <button
          type="button"
          class={`toggle${mute.value ? " is-on" : ""}`}
          role="switch"
          aria-checked={mute.value}
          title="Silence the output while tuning"
          onClick={() =>
            callNative("tunerSetMute", !mute.peek())
              .then((state) => (mute.value = Boolean((state as { mute?: boolean } | null)?.mute)))
              .catch(reportFailure)
          }
        >
          <span class="toggle-led" aria-hidden="true" />
          Mute while tuning
        </button>
      </div>
    </Popup>
  );
}
