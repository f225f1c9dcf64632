/** The EQ's picture and its bands: the response over the live spectrum, small on the page, and a dialog with the
 * eight draggable bands, the mode, the position and (for a page without room for them) the three simple knobs. */
import "../theme/tools.css";
import { useSignal } from "@preact/signals";
import { useEffect, useMemo, useRef } from "preact/hooks";
import { choice, slider, toggle, type SliderRelay } from "../bridge/relays";
import { holdSpectrumFeed, spectrumAt, spectrumLevels } from "../bridge/spectrum";
import { Popup } from "../chrome/Popup";
import { Segmented, Stepper } from "../controls/Choice";
import { Knob } from "../controls/Knob";
import { Toggle } from "../controls/Toggle";
import { Canvas, palette } from "../displays/Canvas";
import { caption, clamp01, frequencyAt, frequencyPosition, grid } from "../displays/draw";
import { bandResponseDb } from "../displays/eqResponse";

const bands = [1, 2, 3, 4, 5, 6, 7, 8];
const viewWidth = 420;
const viewHeight = 170;
const rangeDb = 18;
const spectrumFloorDb = -90;

/** The EQ's response over the spectrum, small; a click opens the bands. */
export function EqThumbnail({
  onOpen,
  width = 84,
  height = 50,
}: {
  onOpen: () => void;
  width?: number;
  height?: number;
}) {
  const relays = useMemo(bandRelays, []);
  const mode = useMemo(() => choice("eq.mode"), []);
  useEffect(() => holdSpectrumFeed(), []);
  return (
    <button type="button" class="eq-thumb" onClick={onOpen} aria-label="EQ response: open the bands">
      <Canvas
        width={width}
        height={height}
        draw={(g, w, h) => drawResponse(g, w, h, relays, mode.index.peek() === 1, 15, 4)}
        label="EQ response over the spectrum"
        watch={() => {
          watchResponse(relays, mode);
          void spectrumLevels.value;
        }}
      />
    </button>
  );
}

interface Band {
  on: ReturnType<typeof toggle>;
  type: ReturnType<typeof choice>;
  freq: SliderRelay;
  gain: SliderRelay;
  q: SliderRelay;
}

const bandRelays = (): Band[] =>
  bands.map((n) => ({
    on: toggle(`eq.b${n}.on`),
    type: choice(`eq.b${n}.type`),
    freq: slider(`eq.b${n}.freq`),
    gain: slider(`eq.b${n}.gain`),
    q: slider(`eq.b${n}.q`),
  }));

// The simple mode's three fixed bands: type, frequency in Hz, Q.
const simpleBands = [
  [2, 250, 0.71],
  [3, 790, 0.5],
  [5, 2500, 0.71],
] as const;
const simpleGains = ["eq.low", "eq.mid", "eq.high"];

/** The EQ's response at a frequency in dB, from the current values; signals read through peek. */
function responseDb(relays: Band[], advanced: boolean, hz: number): number {
  let db = 0;
  if (advanced) {
    for (const b of relays)
      if (b.on.value.peek())
        db += bandResponseDb(
          b.type.index.peek(),
          b.freq.plain.peek(),
          b.gain.plain.peek(),
          b.q.plain.peek(),
          hz,
        );
  } else
    simpleBands.forEach(([type, freq, q], i) => {
      db += bandResponseDb(type, freq, slider(simpleGains[i]!).plain.peek(), q, hz);
    });
  return db;
}

/** Reads every value the response depends on, so that a display redraws when one moves. */
function watchResponse(relays: Band[], mode: ReturnType<typeof choice>): void {
  void mode.index.value;
  for (const id of simpleGains) void slider(id).plain.value;
  for (const b of relays) {
    void b.on.value.value;
    void b.type.index.value;
    void b.freq.plain.value;
    void b.gain.plain.value;
    void b.q.plain.value;
  }
}

/** The response over the live spectrum. */
function drawResponse(
  g: CanvasRenderingContext2D,
  w: number,
  h: number,
  relays: Band[],
  advanced: boolean,
  range: number,
  margin: number,
): void {
  const p = palette();
  const levels = spectrumLevels.peek();
  if (levels.length > 1) {
    g.beginPath();
    g.moveTo(0, h);
    for (let px = 0; px <= w; px += 2) {
      const level = clamp01((spectrumAt(levels, frequencyAt(px / w)) - spectrumFloorDb) / -spectrumFloorDb);
      g.lineTo(px, h - level * h);
    }
    g.lineTo(w, h);
    g.fillStyle = p.level;
    g.fill();
  }
  g.strokeStyle = p.line;
  g.lineWidth = 1;
  g.beginPath();
  g.moveTo(0, Math.round(h / 2) + 0.5);
  g.lineTo(w, Math.round(h / 2) + 0.5);
  g.stroke();
  g.beginPath();
  for (let px = 0; px <= w; px += 1) {
    const db = responseDb(relays, advanced, frequencyAt(px / w));
    const py = Math.min(h, Math.max(0, h / 2 - (db / range) * (h / 2 - margin)));
    if (px === 0) g.moveTo(px, py);
    else g.lineTo(px, py);
  }
  g.strokeStyle = p.accent;
  g.lineWidth = 1.6;
  g.lineJoin = "round";
  g.stroke();
}

/** The eight bands over the spectrum; with simple, the three simple knobs too. */
export function EqDialog({
  onClose,
  simple = false,
  power = false,
  positionTooltip = "Before or after the chain",
}: {
  onClose: () => void;
  /** The three simple knobs, for a page without room for them. */
  simple?: boolean;
  /** The EQ's switch, for a page that has it nowhere else. */
  power?: boolean;
  positionTooltip?: string;
}) {
  const relays = useMemo(bandRelays, []);
  const mode = useMemo(() => choice("eq.mode"), []);
  const selected = useSignal(2);
  useEffect(() => holdSpectrumFeed(), []);

  const x = (hz: number) => frequencyPosition(hz) * viewWidth;
  const y = (db: number) => viewHeight / 2 - (db / rangeDb) * (viewHeight / 2 - 8);

  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    grid(g, w, h, p, 10, 6);
    const advanced = mode.index.peek() === 1;
    drawResponse(g, w, h, relays, advanced, rangeDb, 8);
    caption(g, `±${rangeDb} dB`, 6, 5, p);
    if (!advanced) caption(g, "simple mode: the three knobs", w - 6, 5, p, "right");
  };

  return (
    <Popup title="EQ bands" onClose={onClose} place="centre" size="wide">
      <div class="eq-dialog">
        {simple ? (
          // The simple knobs share the row with the switches, so that the dialog fits a page of little height.
          <div class="eq-head eq-head--simple">
            {power && <Toggle id="eq.on" label="EQ" tooltip="The EQ on or off" />}
            <div class="eq-simple">
              <Knob id="eq.low" label="Low" size="s" bipolar tooltip="Low shelf at 250 Hz (simple mode)" />
              <Knob id="eq.mid" label="Mid" size="s" bipolar tooltip="Bell at 790 Hz (simple mode)" />
              <Knob
                id="eq.high"
                label="High"
                size="s"
                bipolar
                tooltip="High shelf at 2.5 kHz (simple mode)"
              />
            </div>
            <div class="eq-switches">
              <Segmented id="eq.mode" label="EQ mode" tooltip="Three simple knobs or eight bands" />
              <Segmented id="eq.pos" label="EQ position" tooltip={positionTooltip} />
            </div>
          </div>
        ) : (
          <div class="eq-head">
            {power && <Toggle id="eq.on" label="EQ" tooltip="The EQ on or off" />}
            <Segmented id="eq.mode" label="EQ mode" tooltip="Three simple knobs or eight bands" />
            <Segmented id="eq.pos" label="EQ position" tooltip={positionTooltip} />
          </div>
        )}
        <div class="eq-view" style={{ width: `${viewWidth}px`, height: `${viewHeight}px` }}>
          <Canvas
            width={viewWidth}
            height={viewHeight}
            draw={draw}
            label="EQ response over the spectrum"
            watch={() => {
              watchResponse(relays, mode);
              void spectrumLevels.value;
            }}
          />
          {relays.map((b, i) => (
            <Node
              band={b}
              number={i + 1}
              selected={selected.value === i}
              onSelect={() => (selected.value = i)}
              x={x(b.freq.plain.value)}
              y={y(hasGain(b.type.index.value) ? b.gain.plain.value : 0)}
            />
          ))}
        </div>
        <div class="eq-bands">
          {bands.map((n, i) => (
            <div
              class={`eq-band${selected.value === i ? " is-selected" : ""}`}
              onPointerDown={() => (selected.value = i)}
            >
              <Toggle id={`eq.b${n}.on`} label={String(n)} tooltip={`Band ${n} on`} />
              <Stepper id={`eq.b${n}.type`} label={`Band ${n} type`} />
              <Knob id={`eq.b${n}.freq`} label="Freq" size="s" tooltip={`Band ${n} frequency`} />
              <Knob id={`eq.b${n}.gain`} label="Gain" size="s" bipolar tooltip={`Band ${n} gain`} />
              <Knob id={`eq.b${n}.q`} label="Q" size="s" tooltip={`Band ${n} width`} />
            </div>
          ))}
        </div>
      </div>
    </Popup>
  );
}

/** Cuts and notches have no gain: their node sits on the 0 dB line and only moves sideways. */
const hasGain = (type: number) => type === 2 || type === 3 || type === 5;

function Node(props: {
  band: Band;
  number: number;
  selected: boolean;
  onSelect: () => void;
  x: number;
  y: number;
}) {
  const { band } = props;
  const drag = useRef<{ pointer: number } | null>(null);
  const on = band.on.value.value;
  const moveTo = (e: PointerEvent) => {
    const view = (e.currentTarget as HTMLElement).parentElement!.getBoundingClientRect();
    const px = clamp01((e.clientX - view.left) / view.width);
    const py = clamp01((e.clientY - view.top) / view.height);
    band.freq.set(band.freq.toNormalised(frequencyAt(px)));
    if (hasGain(band.type.index.peek())) {
      const db = ((0.5 - py) * viewHeight * rangeDb) / (viewHeight / 2 - 8);
      band.gain.set(band.gain.toNormalised(db));
    }
  };
  const end = () => {
    if (!drag.current) return;
    drag.current = null;
    band.freq.endGesture();
    band.gain.endGesture();
  };
  return (
    <div
      class={`eq-node${props.selected ? " is-selected" : ""}${on ? "" : " is-off"}`}
      role="button"
      tabIndex={0}
      aria-label={`Band ${props.number}: drag to move, wheel for width, double-click to switch`}
      title={`Band ${props.number}: drag to move, wheel for width, double-click to switch on or off`}
      data-parameter-index={band.freq.properties.value.parameterIndex}
      style={{ left: `${props.x - 8}px`, top: `${props.y - 8}px` }}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        props.onSelect();
        (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
        drag.current = { pointer: e.pointerId };
        band.freq.beginGesture();
        band.gain.beginGesture();
        e.preventDefault();
      }}
      onPointerMove={(e) => drag.current?.pointer === e.pointerId && moveTo(e)}
      onPointerUp={end}
      onLostPointerCapture={end}
      onDblClick={() => band.on.set(!band.on.value.peek())}
      onWheel={(e) => {
        e.preventDefault();
        band.q.set(band.q.value.peek() + (e.deltaY < 0 ? 0.02 : -0.02));
      }}
    >
      {props.number}
    </div>
  );
}

/** The EQ as a header tool: its switch's light and its response over the spectrum; a click opens everything. */
export function EqHeaderButton({ positionTooltip }: { positionTooltip?: string }) {
  const open = useSignal(false);
  const on = useMemo(() => toggle("eq.on"), []);
  const relays = useMemo(bandRelays, []);
  const mode = useMemo(() => choice("eq.mode"), []);
  useEffect(() => holdSpectrumFeed(), []);
  return (
    <>
      <button
        type="button"
        class={`header-tool eq-tool${on.value.value ? " is-on" : ""}`}
        aria-label="EQ"
        title="The EQ: its knobs and eight bands over the spectrum"
        aria-expanded={open.value}
        data-parameter-index={on.parameterIndex}
        onClick={() => (open.value = !open.value)}
      >
        <span class="toggle-led" aria-hidden="true" />
        EQ
        <Canvas
          width={56}
          height={16}
          draw={(g, w, h) => drawResponse(g, w, h, relays, mode.index.peek() === 1, 15, 2)}
          label="EQ response"
          watch={() => {
            watchResponse(relays, mode);
            void spectrumLevels.value;
          }}
        />
      </button>
      {open.value && (
        <EqDialog onClose={() => (open.value = false)} simple power positionTooltip={positionTooltip} />
      )}
    </>
  );
}
