/** A rotary control over one parameter of the plug-in. */
import { useComputed, useSignalEffect } from "@preact/signals";
import { useMemo, useRef } from "preact/hooks";
import { knobText, resetToDefault, slider, stepGesture, toggle } from "../bridge/relays";

export type KnobSize = "s" | "m" | "l";

export interface KnobProps {
  id: string;
  label: string;
  size?: KnobSize;
  /** The arc starts at the range's zero rather than at its start. */
  bipolar?: boolean;
  /** Where a bipolar arc starts, when not at zero: the value at which the control is neutral. */
  origin?: number;
  /** Switches whose state changes this control's text (a synced time shows a division). */
  textFollows?: string[];
  /** Other knobs whose value changes this control's text (of a linked pair, each shows the side moved last). */
  textFollowsKnobs?: string[];
  tooltip?: string;
  /** Shown quieter: the control has no effect in the current settings. */
  idle?: boolean;
  /** A modulation's depth as a share of the travel (its sign is ignored): the window it sweeps around the
   * value, moved inward near the ends so that it stays inside the travel, drawn as a band under the arc. */
  swing?: number;
}

const dialPixels: Record<KnobSize, number> = { s: 34, m: 40, l: 50 };
const sweepDegrees = 270;
const dragPixelsPerTravel = 180;
const fineFactor = 0.1;

function polar(cx: number, cy: number, r: number, degrees: number): [number, number] {
  const a = ((degrees - 90) * Math.PI) / 180;
  return [cx + r * Math.cos(a), cy + r * Math.sin(a)];
}

/** An SVG arc between two positions of the travel (0..1). */
export function arcPath(cx: number, cy: number, r: number, from: number, to: number): string {
  const lo = Math.min(from, to);
  const hi = Math.max(from, to);
  if (hi - lo < 1e-4) return "";
  const a0 = -sweepDegrees / 2 + lo * sweepDegrees;
  const a1 = -sweepDegrees / 2 + hi * sweepDegrees;
  const [x0, y0] = polar(cx, cy, r, a0);
  const [x1, y1] = polar(cx, cy, r, a1);
  const large = a1 - a0 > 180 ? 1 : 0;
  return `M${x0.toFixed(2)} ${y0.toFixed(2)}A${r} ${r} 0 ${large} 1 ${x1.toFixed(2)} ${y1.toFixed(2)}`;
}

/** Key steps in travel units: one step of a stepped range, else a hundredth (a thousandth with Shift). */
function keyStep(interval: number, span: number, fine: boolean): number {
  if (interval > 0 && span > 0 && interval / span >= 0.01) return interval / span;
  return fine ? 0.001 : 0.01;
}

export function Knob({
  id,
  label,
  size = "m",
  bipolar = false,
  origin = 0,
  textFollows = [],
  textFollowsKnobs = [],
  tooltip,
  idle = false,
  swing = 0,
}: KnobProps) {
  const relay = useMemo(() => slider(id), [id]);
  const text = useMemo(() => knobText(id), [id]);
  const follows = useMemo(() => textFollows.map((t) => toggle(t)), [textFollows.join(",")]);
  const followsKnobs = useMemo(() => textFollowsKnobs.map((k) => slider(k)), [textFollowsKnobs.join(",")]);
  const step = useMemo(() => stepGesture(relay), [relay]);
  const drag = useRef<{ pointer: number; lastY: number; value: number; begun: boolean } | null>(null);

  useSignalEffect(() => {
    void relay.plain.value;
    for (const f of follows) void f.value.value;
    for (const k of followsKnobs) void k.plain.value;
    text.refresh();
  });

  const px = dialPixels[size];
  const c = px / 2;
  const r = c - 3;
  // A bipolar arc grows from the range's zero, wherever that sits in the travel.
  const valuePath = useComputed(() => {
    void relay.properties.value;
    return arcPath(c, c, r, bipolar ? relay.toNormalised(origin) : 0, relay.value.value);
  });
  const half = Math.min(Math.abs(swing), 1) / 2;
  const swingPath = useComputed(() => {
    if (half <= 0) return "";
    const centre = Math.min(1 - half, Math.max(half, relay.value.value));
    return arcPath(c, c, r, centre - half, centre + half);
  });
  const pointer = useComputed(() => {
    const deg = -sweepDegrees / 2 + relay.value.value * sweepDegrees;
    const [x0, y0] = polar(c, c, r * 0.28, deg);
    const [x1, y1] = polar(c, c, r * 0.72, deg);
    return `M${x0.toFixed(2)} ${y0.toFixed(2)}L${x1.toFixed(2)} ${y1.toFixed(2)}`;
  });
  const percent = useComputed(() => Math.round(relay.value.value * 100));
  const index = useComputed(() => relay.properties.value.parameterIndex);

  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    const el = e.currentTarget as HTMLElement;
    el.setPointerCapture(e.pointerId);
    el.focus({ preventScroll: true });
    drag.current = { pointer: e.pointerId, lastY: e.clientY, value: relay.value.peek(), begun: false };
    e.preventDefault();
  };
  const onPointerMove = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    const dy = d.lastY - e.clientY;
    if (dy === 0) return;
    d.lastY = e.clientY;
    // The gesture opens with the first movement, so that a click records nothing in the host.
    if (!d.begun) {
      d.begun = true;
      relay.beginGesture();
    }
    d.value = Math.min(1, Math.max(0, d.value + (dy / dragPixelsPerTravel) * (e.shiftKey ? fineFactor : 1)));
    relay.set(d.value);
  };
  const finish = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    drag.current = null;
    if (d.begun) relay.endGesture();
  };
  const onWheel = (e: WheelEvent) => {
    e.preventDefault();
    const direction = e.deltaY < 0 || e.deltaX < 0 ? 1 : -1;
    const { interval, start, end } = relay.properties.peek();
    step(relay.value.peek() + direction * keyStep(interval, end - start, e.shiftKey));
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const { interval, start, end } = relay.properties.peek();
    const unit = keyStep(interval, end - start, e.shiftKey);
    const now = relay.value.peek();
    const next: Record<string, number> = {
      ArrowUp: now + unit,
      ArrowRight: now + unit,
      ArrowDown: now - unit,
      ArrowLeft: now - unit,
      PageUp: now + 0.1,
      PageDown: now - 0.1,
      Home: 0,
      End: 1,
    };
    const target = next[e.key];
    if (target === undefined) return; // every other key goes on to the host
    e.preventDefault();
    step(target);
  };

  return (
    <div class={`knob knob--${size}${idle ? " is-idle" : ""}`} data-parameter-index={index}>
      <div
        class="knob-dial"
        role="slider"
        tabIndex={0}
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
        aria-valuetext={text}
        title={tooltip ?? `${label}: drag, wheel or arrow keys; Shift for fine; double-click to reset`}
        style={{ width: `${px}px`, height: `${px}px` }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={finish}
        onPointerCancel={finish}
        onLostPointerCapture={finish}
        onWheel={onWheel}
        onKeyDown={onKeyDown}
        onDblClick={() => resetToDefault(relay)}
      >
        <svg width={px} height={px} aria-hidden="true">
          <circle class="knob-face" cx={c} cy={c} r={r - 4.5} />
          <path class="knob-track" d={arcPath(c, c, r, 0, 1)} />
          {half > 0 && <path class="knob-swing" d={swingPath} />}
          <path class="knob-arc" d={valuePath} />
          <path class="knob-pointer" d={pointer} />
        </svg>
      </div>
      <div class="knob-value">{text}</div>
      <div class="knob-label">{label}</div>
    </div>
  );
}
