/** The chain: four unit strips side by side in the order the plug-in runs them, dragged by their titles. */
import { useSignal } from "@preact/signals";
import type { ComponentChildren } from "preact";
import { useMemo, useRef } from "preact/hooks";
import { choice, toggle } from "@kestrune/jsui/bridge/relays";
import { EngineStrip } from "@kestrune/jsui/panels/EngineStrip";
import { glitchenEngines } from "@kestrune/jsui/panels/glitchen";
import { modulationEngines } from "@kestrune/jsui/panels/modulation";
import { reverbEngines } from "@kestrune/jsui/panels/reverb";
import { decodeChainOrder, encodeChainOrder, moveUnit, type Unit } from "./chainOrder";
import { DelayStrip } from "./delay";

interface UnitDef {
  name: string;
  accent: string;
  prefix: string;
  body: () => ComponentChildren;
}

const units: Record<Unit, UnitDef> = {
  0: {
    name: "Glitchen",
    accent: "glitchen",
    prefix: "gln.",
    body: () => <EngineStrip module="gln." engines={glitchenEngines} columns={3} spectrum />,
  },
  1: {
    name: "Modulation",
    accent: "modulation",
    prefix: "mod.",
    body: () => <EngineStrip module="mod." engines={modulationEngines} columns={3} spectrum />,
  },
  2: { name: "Delay", accent: "delay", prefix: "dly.", body: () => <DelayStrip /> },
  3: {
    name: "Reverb",
    accent: "reverb",
    prefix: "rev.",
    body: () => <EngineStrip module="rev." engines={reverbEngines} columns={2} spectrum />,
  },
};

const slotPitch = 200; // design pixels from one strip to the next

export function Chain() {
  const order = useMemo(() => choice("chain.order"), []);
  const sequence = decodeChainOrder(order.index.value);
  const dragging = useSignal<{ unit: Unit; from: number; offset: number } | null>(null);
  const row = useRef<HTMLDivElement>(null);

  const slotAt = (clientX: number) => {
    const box = row.current?.getBoundingClientRect();
    if (!box) return 0;
    const x = ((clientX - box.left) / box.width) * (row.current?.offsetWidth ?? 1);
    return Math.min(3, Math.max(0, Math.floor(x / slotPitch)));
  };
  const place = (from: number, to: number) => {
    if (from === to) return;
    order.set(encodeChainOrder(moveUnit(sequence, from, to)));
  };

  return (
    <div
      class="chain"
      ref={row}
      role="list"
      aria-label="Chain order: drag a unit's title to move it"
      data-parameter-index={order.parameterIndex}
    >
      {sequence.map((unit, slot) => {
        const def = units[unit];
        const drag = dragging.value?.unit === unit ? dragging.value : null;
        return (
          <section
            key={unit}
            role="listitem"
            class={`unit${drag ? " is-dragging" : ""}`}
            data-unit={def.accent}
            aria-label={def.name}
            style={drag ? { transform: `translateX(${drag.offset}px)` } : undefined}
          >
            <UnitTitle
              def={def}
              slot={slot}
              onDrag={(offset) => (dragging.value = { unit, from: slot, offset })}
              onDrop={(clientX) => {
                dragging.value = null;
                place(slot, slotAt(clientX));
              }}
              onMove={(by) => place(slot, Math.min(3, Math.max(0, slot + by)))}
            />
            <div class="strip unit-body">{def.body()}</div>
          </section>
        );
      })}
    </div>
  );
}

function UnitTitle(props: {
  def: UnitDef;
  slot: number;
  onDrag: (offset: number) => void;
  onDrop: (clientX: number) => void;
  onMove: (by: number) => void;
}) {
  const power = useMemo(() => toggle(`${props.def.prefix}on`), [props.def.prefix]);
  const start = useRef<{ pointer: number; x: number; scale: number } | null>(null);
  const on = power.value.value;
  return (
    <div class="unit-title">
      <div
        class="unit-grip"
        role="button"
        tabIndex={0}
        aria-label={`${props.def.name}, place ${props.slot + 1} of 4: drag, or arrow keys to move`}
        title="Drag to move this unit in the chain"
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          const el = e.currentTarget as HTMLElement;
          el.setPointerCapture(e.pointerId);
          const scale = el.getBoundingClientRect().width / el.offsetWidth || 1;
          start.current = { pointer: e.pointerId, x: e.clientX, scale };
          e.preventDefault();
        }}
        onPointerMove={(e) => {
          const s = start.current;
          if (s?.pointer === e.pointerId) props.onDrag((e.clientX - s.x) / s.scale);
        }}
        onPointerUp={(e) => {
          if (start.current?.pointer !== e.pointerId) return;
          start.current = null;
          props.onDrop(e.clientX);
        }}
        onKeyDown={(e) => {
          const by = { ArrowLeft: -1, ArrowRight: 1 }[e.key];
          if (by === undefined) return;
          e.preventDefault();
          props.onMove(by);
        }}
      >
        <svg width="10" height="12" viewBox="0 0 10 12" aria-hidden="true" class="unit-grip-dots">
          {[2, 6, 10].flatMap((y) => [<circle cx="3" cy={y} r="1.1" />, <circle cx="7" cy={y} r="1.1" />])}
        </svg>
        <span class="unit-place">{props.slot + 1}</span>
        <span class="unit-name">{props.def.name}</span>
      </div>
      <button
        type="button"
        class={`power unit-power${on ? " is-on" : ""}`}
        role="switch"
        aria-checked={on}
        aria-label={`${props.def.name} on`}
        title={on ? `${props.def.name} on: click to switch off` : `${props.def.name} off: click to switch on`}
        data-parameter-index={power.parameterIndex}
        onClick={() => power.set(!power.value.peek())}
      >
        <span class="unit-led" />
      </button>
    </div>
  );
}
