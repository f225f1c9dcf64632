/** A whole-number parameter as a compact field: minus and plus, drag or wheel on the figure, arrow keys. */
import { useComputed, useSignalEffect } from "@preact/signals";
import { useMemo, useRef } from "preact/hooks";
import { knobText, resetToDefault, slider, stepGesture } from "../bridge/relays";
import { MinusIcon, PlusIcon } from "../icons/icons";

export interface NumberStepperProps {
  id: string;
  label: string;
  tooltip?: string;
  /** Shown quieter: the control has no effect in the current settings. */
  idle?: boolean;
}

const dragPixelsPerStep = 6;

export function NumberStepper({ id, label, tooltip, idle = false }: NumberStepperProps) {
  const relay = useMemo(() => slider(id), [id]);
  const text = useMemo(() => knobText(id), [id]);
  const step = useMemo(() => stepGesture(relay), [relay]);
  const drag = useRef<{ pointer: number; y: number; from: number; begun: boolean } | null>(null);
  useSignalEffect(() => {
    void relay.plain.value;
    text.refresh();
  });
  const index = useComputed(() => relay.properties.value.parameterIndex);

  const plainStep = () => {
    const { interval } = relay.properties.peek();
    return interval > 0 ? interval : 1;
  };
  const toward = (plain: number) => {
    const { start, end } = relay.properties.peek();
    return relay.toNormalised(Math.min(end, Math.max(start, plain)));
  };
  const move = (by: number) => step(toward(relay.plain.peek() + by * plainStep()));

  const onKeyDown = (e: KeyboardEvent) => {
    const by: Record<string, number> = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };
    const b = by[e.key];
    if (b === undefined) return; // every other key goes on to the host
    e.preventDefault();
    move(b * (e.shiftKey ? 10 : 1));
  };
  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
    drag.current = { pointer: e.pointerId, y: e.clientY, from: relay.plain.peek(), begun: false };
  };
  const onPointerMove = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    const steps = Math.round((d.y - e.clientY) / dragPixelsPerStep);
    if (steps === 0 && !d.begun) return;
    if (!d.begun) {
      d.begun = true;
      relay.beginGesture();
    }
    relay.set(toward(d.from + steps * plainStep()));
  };
  const finish = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    drag.current = null;
    if (d.begun) relay.endGesture();
  };

  return (
    <div
      class={`number-stepper${idle ? " is-idle" : ""}`}
      data-parameter-index={index}
      title={tooltip ?? `${label}: drag, wheel or arrow keys; double-click to reset`}
    >
      <span class="number-stepper-label">{label}</span>
      <button
        type="button"
        class="icon-button"
        aria-label={`Less ${label}`}
        tabIndex={-1}
        onClick={() => move(-1)}
      >
        <MinusIcon size={11} />
      </button>
      <div
        class="number-stepper-value"
        role="spinbutton"
        tabIndex={0}
        aria-label={label}
        aria-valuenow={relay.plain}
        aria-valuetext={text}
        onKeyDown={onKeyDown}
        onWheel={(e) => {
          e.preventDefault();
          move(e.deltaY < 0 ? 1 : -1);
        }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={finish}
        onPointerCancel={finish}
        onDblClick={() => resetToDefault(relay)}
      >
        {text}
      </div>
      <button
        type="button"
        class="icon-button"
        aria-label={`More ${label}`}
        tabIndex={-1}
        onClick={() => move(1)}
      >
        <PlusIcon size={11} />
      </button>
    </div>
  );
}
