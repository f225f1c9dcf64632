/** Choices of one parameter: a segmented row for a few, a stepper with a list for more. */
import { useSignal } from "@preact/signals";
import { useMemo } from "preact/hooks";
import { choice } from "../bridge/relays";
import { NextIcon, PreviousIcon } from "../icons/icons";
import { Popup } from "../chrome/Popup";

export interface ChoiceProps {
  id: string;
  label: string;
  /** Shorter texts for the buttons, by choice index; the plug-in's texts otherwise. */
  short?: string[];
  tooltip?: string;
}

export function Segmented({ id, label, short, tooltip }: ChoiceProps) {
  const relay = useMemo(() => choice(id), [id]);
  const current = relay.index.value;
  return (
    <div
      class="segmented"
      role="radiogroup"
      aria-label={label}
      title={tooltip ?? label}
      data-parameter-index={relay.parameterIndex}
    >
      {relay.choices.value.map((text, i) => (
        <button
          type="button"
          role="radio"
          aria-checked={i === current}
          class={i === current ? "is-on" : ""}
          onClick={() => relay.set(i)}
        >
          {short?.[i] ?? text}
        </button>
      ))}
    </div>
  );
}

export function Stepper({ id, label, tooltip }: ChoiceProps) {
  const relay = useMemo(() => choice(id), [id]);
  const open = useSignal(false);
  const list = relay.choices.value;
  const current = relay.index.value;
  const move = (by: number) => relay.set(Math.min(list.length - 1, Math.max(0, current + by)));
  return (
    <div class="stepper" title={tooltip ?? label} data-parameter-index={relay.parameterIndex}>
      <span class="stepper-label">{label}</span>
      <button type="button" class="icon-button" aria-label={`Previous ${label}`} onClick={() => move(-1)}>
        <PreviousIcon size={12} />
      </button>
      <button
        type="button"
        class="stepper-value"
        aria-haspopup="listbox"
        aria-label={`${label}: ${list[current] ?? ""}`}
        onClick={() => (open.value = true)}
      >
        {list[current] ?? "–"}
      </button>
      <button type="button" class="icon-button" aria-label={`Next ${label}`} onClick={() => move(1)}>
        <NextIcon size={12} />
      </button>
      {open.value && (
        <Popup title={label} onClose={() => (open.value = false)}>
          <div class="choice-list" role="listbox" aria-label={label}>
            {list.map((text, i) => (
              <button
                type="button"
                role="option"
                aria-selected={i === current}
                class={i === current ? "is-on" : ""}
                onClick={() => {
                  relay.set(i);
                  open.value = false;
                }}
              >
                {text}
              </button>
            ))}
          </div>
        </Popup>
      )}
    </div>
  );
}

/** The engine choice: one button per engine. */
export function EngineSelector({ id, columns }: { id: string; columns: number }) {
  const relay = useMemo(() => choice(id), [id]);
  const current = relay.index.value;
  return (
    <div
      class="engines"
      role="radiogroup"
      aria-label="Engine"
      style={{ gridTemplateColumns: `repeat(${columns}, 1fr)` }}
      data-parameter-index={relay.parameterIndex}
    >
      {relay.choices.value.map((text, i) => (
        <button
          type="button"
          role="radio"
          aria-checked={i === current}
          class={i === current ? "is-on" : ""}
          onClick={() => relay.set(i)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}
