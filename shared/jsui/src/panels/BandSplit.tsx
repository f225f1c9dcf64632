/** The band split of the current engine: two crossovers to drag and an amount for each band. */
import { useComputed, useSignalEffect } from "@preact/signals";
import { useEffect, useMemo, useRef } from "preact/hooks";
import { knobText, slider, stepGesture, type SliderRelay } from "../bridge/relays";
import { spectrumAt, spectrumLevels, holdSpectrumFeed } from "../bridge/spectrum";
import { Canvas, palette } from "../displays/Canvas";
import { clamp01, frequencyAt, frequencyPosition } from "../displays/draw";

const viewWidth = 190;
const viewHeight = 58;
const lowestHz = 30;
const highestHz = 16000;
const bandNames = ["Low", "Mid", "High"] as const;

const xOf = (hz: number) => frequencyPosition(hz, lowestHz, highestHz) * viewWidth;
const hzOf = (x: number) => frequencyAt(clamp01(x / viewWidth), lowestHz, highestHz);

function useText(relay: SliderRelay) {
  const text = useMemo(() => knobText(relay.id), [relay]);
  useSignalEffect(() => {
    void relay.plain.value;
    text.refresh();
  });
  return text;
}

export interface BandSplitProps {
  prefix: string;
  /** Draws the live spectrum behind the bands. */
  spectrum?: boolean;
}

const spectrumFloorDb = -84;
const spectrumCeilingDb = 0;

export function BandSplit({ prefix, spectrum = false }: BandSplitProps) {
  const lo = useMemo(() => slider(`${prefix}split.lo`), [prefix]);
  const hi = useMemo(() => slider(`${prefix}split.hi`), [prefix]);
  const amounts = useMemo(
    () => (["lo", "mid", "hi"] as const).map((b) => slider(`${prefix}band.${b}`)),
    [prefix],
  );
  const loText = useText(lo);
  const hiText = useText(hi);
  const amountTexts = amounts.map(useText);
  useEffect(() => (spectrum ? holdSpectrumFeed() : undefined), [spectrum]);

  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = palette();
    const edges = [0, xOf(lo.plain.peek()), xOf(hi.plain.peek()), w];
    for (let b = 0; b < 3; b++) {
      const x0 = edges[b]!;
      const x1 = edges[b + 1]!;
      const level = clamp01(amounts[b]!.plain.peek());
      const top = 4 + (1 - level) * (h - 8);
      g.fillStyle = p.accentSoft;
      g.fillRect(x0 + 1, top, Math.max(0, x1 - x0 - 2), h - top);
      g.fillStyle = p.accent;
      g.fillRect(x0 + 1, top, Math.max(0, x1 - x0 - 2), 2);
    }
    const levels = spectrum ? spectrumLevels.peek() : [];
    if (levels.length > 1) {
      g.beginPath();
      for (let x = 0; x <= w; x += 2) {
        const level = (spectrumAt(levels, hzOf(x)) - spectrumFloorDb) / (spectrumCeilingDb - spectrumFloorDb);
        const y = h - clamp01(level) * h;
        if (x === 0) g.moveTo(x, y);
        else g.lineTo(x, y);
      }
      g.strokeStyle = p.second;
      g.lineWidth = 1;
      g.stroke();
    }
    g.strokeStyle = p.grid;
    g.lineWidth = 1;
    g.beginPath();
    for (const hz of [100, 1000, 10000]) {
      const x = Math.round(xOf(hz)) + 0.5;
      g.moveTo(x, 0);
      g.lineTo(x, h);
    }
    g.stroke();
  };

  return (
    <section class="bands" aria-label="Band split">
      <div class="section-title">
        <span>Bands</span>
        <span class="section-note">drag the splits and levels</span>
      </div>
      <div class="bands-view">
        <Canvas
          width={viewWidth}
          height={viewHeight}
          draw={draw}
          label="Band split"
          watch={() => {
            void lo.plain.value;
            void hi.plain.value;
            for (const a of amounts) void a.plain.value;
            if (spectrum) void spectrumLevels.value;
          }}
        />
        {amounts.map((a, b) => (
          <AmountHandle relay={a} band={b} lo={lo} hi={hi} text={amountTexts[b]!} />
        ))}
        {amounts.map((_, b) => (
          <BandLabel band={b} lo={lo} hi={hi} text={amountTexts[b]!} />
        ))}
        <SplitHandle
          relay={lo}
          label="Low/mid split"
          text={loText}
          min={() => lowestHz}
          max={() => hi.plain.value}
        />
        <SplitHandle
          relay={hi}
          label="Mid/high split"
          text={hiText}
          min={() => lo.plain.value}
          max={() => highestHz}
        />
      </div>
      <div class="bands-splits" aria-hidden="true">
        <SplitLabel relay={lo} text={loText} />
        <SplitLabel relay={hi} text={hiText} />
      </div>
    </section>
  );
}

/** Where a band sits in the view, from the two crossovers. */
function bandEdges(band: number, lo: SliderRelay, hi: SliderRelay): [number, number] {
  const edges = [0, xOf(lo.plain.value), xOf(hi.plain.value), viewWidth];
  return [edges[band]!, edges[band + 1]!];
}

function BandLabel(props: { band: number; lo: SliderRelay; hi: SliderRelay; text: { value: string } }) {
  const [x0, x1] = bandEdges(props.band, props.lo, props.hi);
  const width = x1 - x0;
  return (
    <div class="band-label" aria-hidden="true" style={{ left: `${x0}px`, width: `${width}px` }}>
      {width >= 34 && <span class="bands-name">{bandNames[props.band]}</span>}
      {width >= 22 && <span>{props.text.value}</span>}
    </div>
  );
}

function SplitLabel({ relay, text }: { relay: SliderRelay; text: { value: string } }) {
  const x = Math.min(viewWidth - 22, Math.max(22, xOf(relay.plain.value)));
  return (
    <span class="split-label" style={{ left: `${x}px` }}>
      {text.value}
    </span>
  );
}

interface HandleDrag {
  pointer: number;
}

function SplitHandle(props: {
  relay: SliderRelay;
  label: string;
  text: { value: string };
  min: () => number;
  max: () => number;
}) {
  const { relay } = props;
  const drag = useRef<HandleDrag | null>(null);
  const step = useMemo(() => stepGesture(relay), [relay]);
  const left = useComputed(() => `${xOf(relay.plain.value) - 7}px`);
  const limit = (hz: number) => Math.min(props.max(), Math.max(props.min(), hz));
  const moveTo = (e: PointerEvent) => {
    const view = (e.currentTarget as HTMLElement).parentElement!.getBoundingClientRect();
    const x = ((e.clientX - view.left) / view.width) * viewWidth;
    relay.set(relay.toNormalised(limit(hzOf(x))));
  };
  return (
    <div
      class="split-handle"
      role="slider"
      tabIndex={0}
      aria-label={props.label}
      aria-valuetext={props.text.value}
      aria-valuenow={Math.round(relay.value.value * 100)}
      aria-valuemin={0}
      aria-valuemax={100}
      title={`${props.label}: drag sideways`}
      data-parameter-index={relay.properties.value.parameterIndex}
      style={{ left: left.value }}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
        drag.current = { pointer: e.pointerId };
        relay.beginGesture();
        e.preventDefault();
      }}
      onPointerMove={(e) => drag.current?.pointer === e.pointerId && moveTo(e)}
      onPointerUp={() => drag.current && (relay.endGesture(), (drag.current = null))}
      onLostPointerCapture={() => drag.current && (relay.endGesture(), (drag.current = null))}
      onKeyDown={(e) => {
        const by = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1 }[e.key];
        if (by === undefined) return;
        e.preventDefault();
        const ratio = Math.pow(2, (by * (e.shiftKey ? 1 : 6)) / 24);
        step(relay.toNormalised(limit(relay.plain.peek() * ratio)));
      }}
    >
      <span class="split-line" />
    </div>
  );
}

function AmountHandle(props: {
  relay: SliderRelay;
  band: number;
  lo: SliderRelay;
  hi: SliderRelay;
  text: { value: string };
}) {
  const { relay, band, lo, hi } = props;
  const drag = useRef<HandleDrag | null>(null);
  const step = useMemo(() => stepGesture(relay), [relay]);
  const box = useComputed(() => {
    const [x0, x1] = bandEdges(band, lo, hi);
    return { left: `${x0 + 7}px`, width: `${Math.max(0, x1 - x0 - 14)}px` };
  });
  const moveTo = (e: PointerEvent) => {
    const view = (e.currentTarget as HTMLElement).parentElement!.getBoundingClientRect();
    const y = (e.clientY - view.top) / view.height;
    relay.set(clamp01((1 - y) * 1.08 - 0.04));
  };
  return (
    <div
      class="amount-handle"
      role="slider"
      tabIndex={0}
      aria-label={`${bandNames[band]} band mix`}
      aria-valuetext={props.text.value}
      aria-valuenow={Math.round(relay.value.value * 100)}
      aria-valuemin={0}
      aria-valuemax={100}
      title={`${bandNames[band]} band: drag up or down`}
      data-parameter-index={relay.properties.value.parameterIndex}
      style={box.value}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
        drag.current = { pointer: e.pointerId };
        relay.beginGesture();
        moveTo(e);
        e.preventDefault();
      }}
      onPointerMove={(e) => drag.current?.pointer === e.pointerId && moveTo(e)}
      onPointerUp={() => drag.current && (relay.endGesture(), (drag.current = null))}
      onLostPointerCapture={() => drag.current && (relay.endGesture(), (drag.current = null))}
      onKeyDown={(e) => {
        const by = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 }[e.key];
        if (by === undefined) return;
        e.preventDefault();
        step(relay.value.peek() + by * (e.shiftKey ? 0.01 : 0.05));
      }}
    />
  );
}
