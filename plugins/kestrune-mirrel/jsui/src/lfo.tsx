/** The LFO editor: the drawn cycle with its live phase, its rate and switches, and the routes to parameters. */
import { effect, useComputed, useSignal } from "@preact/signals";
import { useEffect, useMemo, useRef } from "preact/hooks";
import { slider, toggle } from "@kestrune/jsui/bridge/relays";
import { Popup } from "@kestrune/jsui/chrome/Popup";
import { Knob } from "@kestrune/jsui/controls/Knob";
import { Toggle } from "@kestrune/jsui/controls/Toggle";
import { Canvas, palette } from "@kestrune/jsui/displays/Canvas";
import { caption, grid } from "@kestrune/jsui/displays/draw";
import { maximumRoutes, routable, valueAt, type LfoRoute } from "./lfoShape";
import { notify, usePainterOn, type Listeners } from "./painter";
import { lfoPhase, lfoPoints, lfoRoutes, routeAmount, setEditing, setPoints, setRoutes } from "./lfoModel";

const shapeWidth = 214;
const shapeHeight = 164;
const margin = 8; // keeps the points at ±1 inside the view
const grabPixels = 7;
const bendPixels = 90; // a drag this far bends a segment fully

const toX = (x: number) => x * shapeWidth;
const toY = (y: number) => margin + ((1 - y) / 2) * (shapeHeight - 2 * margin);
const fromX = (px: number) => Math.min(1, Math.max(0, px / shapeWidth));
const fromY = (py: number) => Math.min(1, Math.max(-1, 1 - (2 * (py - margin)) / (shapeHeight - 2 * margin)));

export function LfoPanel() {
  return (
    <section class="panel lfo" data-section="lfo" data-accent="talvik" aria-label="Modulation LFO">
      <header class="panel-title">
        <span class="panel-name">Mod LFO</span>
        <span class="panel-tools">
          <Toggle id="lfosync" label="Sync" tooltip="Lock the LFO to the host's beat" />
          <Toggle id="lfoon" label="On" tooltip="The LFO moves its routed parameters" />
        </span>
      </header>
      <div class="lfo-body">
        <div class="lfo-side">
          <Knob id="lforate" label="Rate" size="m" textFollows={["lfosync"]} tooltip="The LFO's cycle" />
          <ShapeTools />
        </div>
        <ShapeEditor />
        <Routes />
      </div>
    </section>
  );
}

const selectedPoint = { index: -1, listeners: new Set() as Listeners };

function select(index: number): void {
  selectedPoint.index = index;
  notify(selectedPoint.listeners);
}

/** The drawn cycle: drag a point, double-click to add or remove one, drag a line to bend it. */
function ShapeEditor() {
  const { hand } = usePainterOn(selectedPoint.listeners);
  const drag = useRef<{ pointer: number; kind: "point" | "bend"; index: number; lastY: number } | null>(null);

  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p, 4, 2);
    const points = lfoPoints.peek();
    g.beginPath();
    for (let px = 0; px <= w; px++) {
      const py = toY(valueAt(points, px / w));
      if (px === 0) g.moveTo(px, py);
      else g.lineTo(px, py);
    }
    g.strokeStyle = p.accent;
    g.lineWidth = 1.8;
    g.lineJoin = "round";
    g.stroke();
    g.lineTo(w, toY(0));
    g.lineTo(0, toY(0));
    g.closePath();
    g.fillStyle = p.accentSoft;
    g.fill();

    points.forEach((point, i) => {
      const cx = toX(point.x);
      const cy = toY(point.y);
      g.beginPath();
      if (point.hold) g.rect(cx - 4, cy - 4, 8, 8);
      else g.arc(cx, cy, 4, 0, 2 * Math.PI);
      g.fillStyle = i === selectedPoint.index ? p.ink : p.panel;
      g.fill();
      g.strokeStyle = p.accent;
      g.lineWidth = 1.6;
      g.stroke();
    });
    caption(g, "+1", 4, 3, p);
    caption(g, "-1", 4, h - 13, p);
  };

  /** The pointer in the view's design pixels: inside the canvas's border, whatever the page's scale. */
  const local = (e: MouseEvent) => {
    const canvas = (e.currentTarget as HTMLElement).querySelector("canvas")!;
    const r = canvas.getBoundingClientRect();
    const scale = r.width / canvas.offsetWidth;
    const left = r.left + canvas.clientLeft * scale;
    const top = r.top + canvas.clientTop * scale;
    return [(e.clientX - left) / scale, (e.clientY - top) / scale] as const;
  };
  const pointAt = (px: number, py: number) =>
    lfoPoints.peek().findIndex((p) => Math.hypot(toX(p.x) - px, toY(p.y) - py) <= grabPixels);
  /** The segment under a position: the index of the point it starts at (the last one wraps round). */
  const segmentAt = (px: number) => {
    const points = lfoPoints.peek();
    const x = fromX(px);
    let index = points.length - 1;
    for (let i = 0; i < points.length; i++) if (points[i]!.x <= x) index = i;
    return index;
  };

  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    const [px, py] = local(e);
    const hit = pointAt(px, py);
    const el = e.currentTarget as HTMLElement;
    el.setPointerCapture(e.pointerId);
    el.focus({ preventScroll: true });
    if (hit >= 0 && e.altKey) {
      toggleHold(hit);
      return;
    }
    const index = hit >= 0 ? hit : segmentAt(px);
    select(index);
    drag.current = { pointer: e.pointerId, kind: hit >= 0 ? "point" : "bend", index, lastY: py };
    setEditing(true);
    e.preventDefault();
  };

  const onPointerMove = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    const [px, py] = local(e);
    const points = lfoPoints.peek().map((p) => ({ ...p }));
    const point = points[d.index];
    if (!point) return;
    if (d.kind === "point") {
      // A point stays between its neighbours, so that dragging never reorders the cycle.
      const lo = points[d.index - 1]?.x ?? 0;
      const hi = points[d.index + 1]?.x ?? 1;
      point.x = Math.min(hi, Math.max(lo, fromX(px)));
      point.y = fromY(py);
    } else {
      const next = points[(d.index + 1) % points.length]!;
      const rising = next.y >= point.y ? 1 : -1;
      point.curve = Math.min(1, Math.max(-1, point.curve + (rising * (py - d.lastY)) / bendPixels));
      d.lastY = py;
    }
    setPoints(points);
  };

  const finish = (e: PointerEvent) => {
    if (drag.current?.pointer !== e.pointerId) return;
    drag.current = null;
    setEditing(false);
  };

  const onDoubleClick = (e: MouseEvent) => {
    const [px, py] = local(e);
    const hit = pointAt(px, py);
    const points = lfoPoints.peek();
    if (hit >= 0) {
      removePoint(hit);
      return;
    }
    const added = { x: fromX(px), y: fromY(py), curve: 0, hold: false };
    const next = [...points, added].sort((a, b) => a.x - b.x);
    setPoints(next);
    select(next.indexOf(added));
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const i = selectedPoint.index;
    const points = lfoPoints.peek().map((p) => ({ ...p }));
    const point = points[i];
    if (!point) return;
    const step = e.shiftKey ? 0.002 : 0.02;
    const moves: Record<string, () => void> = {
      ArrowUp: () => (point.y = Math.min(1, point.y + 2 * step)),
      ArrowDown: () => (point.y = Math.max(-1, point.y - 2 * step)),
      ArrowLeft: () => (point.x = Math.max(points[i - 1]?.x ?? 0, point.x - step)),
      ArrowRight: () => (point.x = Math.min(points[i + 1]?.x ?? 1, point.x + step)),
    };
    if (e.key === "Delete" || e.key === "Backspace") {
      e.preventDefault();
      removePoint(i);
    } else if (moves[e.key]) {
      e.preventDefault();
      moves[e.key]!();
      setPoints(points);
    }
  };

  return (
    <div
      class="lfo-shape"
      role="application"
      tabIndex={0}
      aria-label="LFO shape: drag a point to move it, drag a line to bend it, double-click to add or remove a point, Alt-click to hold"
      title="Drag a point to move it · drag a line to bend it · double-click to add or remove · Alt-click to hold"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={finish}
      onPointerCancel={finish}
      onLostPointerCapture={finish}
      onDblClick={onDoubleClick}
      onKeyDown={onKeyDown}
    >
      <Canvas
        width={shapeWidth}
        height={shapeHeight}
        draw={draw}
        label="LFO shape with its phase"
        watch={() => void lfoPoints.value}
        painter={hand}
      />
      <PhaseMarker />
    </div>
  );
}

/** The live phase over the drawn cycle: a line across it and a dot on the curve. They move on their own, so that a
 * phase that moves on every tick repaints them and not the cycle under them. */
function PhaseMarker() {
  const line = useRef<HTMLDivElement>(null);
  const dot = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let frame = 0;
    const place = () => {
      frame = 0;
      const phase = lfoPhase.value;
      const x = Math.round(toX(phase));
      const y = toY(valueAt(lfoPoints.peek(), phase));
      line.current?.style.setProperty("transform", `translateX(${x}px)`);
      dot.current?.style.setProperty("transform", `translate(${x + 0.5}px, ${y}px)`);
    };
    const ask = () => {
      if (!frame) frame = requestAnimationFrame(place);
    };
    lfoPhase.listeners.add(ask);
    const stopPoints = effect(() => {
      void lfoPoints.value;
      ask();
    });
    return () => {
      lfoPhase.listeners.delete(ask);
      stopPoints();
      if (frame) cancelAnimationFrame(frame);
    };
  }, []);
  return (
    <div class="lfo-phase" aria-hidden="true">
      <div class="lfo-phase-line" ref={line} />
      <div class="lfo-phase-dot" ref={dot} />
    </div>
  );
}

function toggleHold(index: number): void {
  const points = lfoPoints.peek().map((p, i) => (i === index ? { ...p, hold: !p.hold } : p));
  setPoints(points);
  select(index);
}

function removePoint(index: number): void {
  const points = lfoPoints.peek();
  if (points.length <= 1 || !points[index]) return;
  setPoints(points.filter((_, i) => i !== index));
  select(-1);
}

/** Hold, straighten and remove for the selected point. */
function ShapeTools() {
  const index = useSignal(selectedPoint.index);
  useEffect(() => {
    const follow = () => (index.value = selectedPoint.index);
    selectedPoint.listeners.add(follow);
    return () => void selectedPoint.listeners.delete(follow);
  }, []);
  const point = lfoPoints.value[index.value];
  const straighten = () =>
    setPoints(lfoPoints.peek().map((p, i) => (i === index.value ? { ...p, curve: 0 } : p)));
  return (
    <div class="lfo-tools" role="group" aria-label="Selected point">
      <button
        type="button"
        class={`chip${point?.hold ? " is-on" : ""}`}
        disabled={!point}
        aria-pressed={Boolean(point?.hold)}
        title="Hold the point's value up to the next point"
        onClick={() => toggleHold(index.value)}
      >
        Hold
      </button>
      <button
        type="button"
        class="chip"
        disabled={!point || point.curve === 0}
        title="Make the segment after the point straight"
        onClick={straighten}
      >
        Straight
      </button>
      <button
        type="button"
        class="chip"
        disabled={!point || lfoPoints.value.length <= 1}
        title="Remove the point"
        onClick={() => removePoint(index.value)}
      >
        Remove
      </button>
    </div>
  );
}

const amountPixels = 120; // a drag this far moves an amount from one end to the other

/** Up to eight routes: a parameter and a signed amount each. */
function Routes() {
  const picking = useSignal<number | null>(null); // the route being changed; the list's length adds one
  const routes = lfoRoutes.value;
  const change = (index: number, route: LfoRoute | null) => {
    const next = [...lfoRoutes.peek()];
    if (route) next.splice(index, 1, route);
    else next.splice(index, 1);
    setRoutes(next);
  };
  return (
    <div class="routes" role="group" aria-label="LFO routes">
      <div class="routes-head">
        <span class="section-title">Routes</span>
        <button
          type="button"
          class="chip"
          disabled={routes.length >= maximumRoutes}
          title="Route the LFO to another parameter"
          onClick={() => (picking.value = routes.length)}
        >
          + Add
        </button>
      </div>
      {routes.length === 0 && <div class="routes-empty">Add a route to let the LFO move a knob.</div>}
      {routes.map((route, i) => (
        <RouteRow
          route={route}
          onPick={() => (picking.value = i)}
          onAmount={(amount) => change(i, { ...route, amount })}
          onRemove={() => change(i, null)}
        />
      ))}
      {picking.value !== null && (
        <RoutePicker
          current={routes[picking.value]?.paramId}
          taken={routes.map((r) => r.paramId)}
          onClose={() => (picking.value = null)}
          onPick={(paramId) => {
            const index = picking.peek() ?? 0;
            change(index, { paramId, amount: routes[index]?.amount ?? 0.5 });
            picking.value = null;
          }}
        />
      )}
    </div>
  );
}

const parameterName = (id: string) => slider(id).properties.peek().name || id;

function RouteRow(props: {
  route: LfoRoute;
  onPick: () => void;
  onAmount: (amount: number) => void;
  onRemove: () => void;
}) {
  const { route } = props;
  const drag = useRef<{ pointer: number; lastY: number; amount: number } | null>(null);
  const set = (amount: number) => props.onAmount(Math.round(Math.min(1, Math.max(-1, amount)) * 100) / 100);
  const percent = Math.round(route.amount * 100);
  return (
    <div class="route">
      <button type="button" class="route-name" title="Choose the parameter" onClick={props.onPick}>
        {parameterName(route.paramId)}
      </button>
      <div
        class={`route-amount${route.amount < 0 ? " is-negative" : ""}`}
        role="slider"
        tabIndex={0}
        aria-label={`Amount on ${parameterName(route.paramId)}`}
        aria-valuemin={-100}
        aria-valuemax={100}
        aria-valuenow={percent}
        title="Amount: drag, wheel or arrow keys; double-click for none; below 0 turns the LFO over"
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
          drag.current = { pointer: e.pointerId, lastY: e.clientY, amount: route.amount };
          e.preventDefault();
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (!d || d.pointer !== e.pointerId || e.clientY === d.lastY) return;
          const scale = (e.currentTarget as HTMLElement).getBoundingClientRect().height / 16;
          d.amount += (2 * (d.lastY - e.clientY)) / (amountPixels * scale) / (e.shiftKey ? 10 : 1);
          d.lastY = e.clientY;
          set(d.amount);
        }}
        onPointerUp={() => (drag.current = null)}
        onLostPointerCapture={() => (drag.current = null)}
        onWheel={(e) => {
          e.preventDefault();
          set(route.amount + (e.deltaY < 0 ? 0.01 : -0.01));
        }}
        onKeyDown={(e) => {
          const by = { ArrowUp: 0.01, ArrowRight: 0.01, ArrowDown: -0.01, ArrowLeft: -0.01 }[e.key];
          if (by === undefined) return;
          e.preventDefault();
          set(route.amount + by * (e.shiftKey ? 1 : 5));
        }}
        onDblClick={() => set(0)}
      >
        <span class="route-bar" style={routeBar(route.amount)} />
        <span class="route-figure">{`${percent > 0 ? "+" : ""}${percent} %`}</span>
      </div>
      <button
        type="button"
        class="icon-button route-remove"
        aria-label="Remove the route"
        onClick={props.onRemove}
      >
        ×
      </button>
    </div>
  );
}

/** The amount's bar grows from the middle, to the right for a positive amount. */
function routeBar(amount: number): Record<string, string> {
  const half = Math.min(1, Math.abs(amount)) * 50;
  return amount >= 0 ? { left: "50%", width: `${half}%` } : { left: `${50 - half}%`, width: `${half}%` };
}

function RoutePicker(props: {
  current?: string;
  taken: string[];
  onClose: () => void;
  onPick: (paramId: string) => void;
}) {
  const names = useMemo(() => routable.map((id) => [id, parameterName(id)] as const), []);
  return (
    <Popup title="Route the LFO to" onClose={props.onClose} place="centre" size="wide">
      <div class="choice-list route-picker" role="listbox" aria-label="Parameters">
        {names.map(([id, name]) => (
          <button
            type="button"
            role="option"
            aria-selected={id === props.current}
            class={id === props.current ? "is-on" : props.taken.includes(id) ? "is-taken" : ""}
            onClick={() => props.onPick(id)}
          >
            {name}
          </button>
        ))}
      </div>
    </Popup>
  );
}

/** A knob whose routed range is drawn around it while the LFO is on. */
export function RoutedKnob(props: Parameters<typeof Knob>[0]) {
  const on = useMemo(() => toggle("lfoon"), []);
  const amount = useComputed(() => (on.value.value ? routeAmount(lfoRoutes.value, props.id) : 0));
  return <Knob {...props} swing={amount.value} />;
}
