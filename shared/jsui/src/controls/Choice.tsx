/** Choices of one parameter: a segmented row for a few, a stepper with a list for more. */
import { useSignal } from "@preact/signals";
import type { JSX } from "preact";
import { useMemo } from "preact/hooks";
import { choice, type ChoiceRelay } from "../bridge/relays";
import { NextIcon, PreviousIcon } from "../icons/icons";
import { Popup } from "../chrome/Popup";

export interface ChoiceProps {
  id: string;
  label: string;
  /** Shorter texts for the buttons, by choice index; the plug-in's texts otherwise. */
  short?: string[];
  tooltip?: string;
}

export interface RadioButtonsProps {
  relay: ChoiceRelay;
  class: string;
  label: string;
  title?: string;
  style?: JSX.CSSProperties;
  /** Texts for the buttons by choice index, where they differ from the plug-in's. */
  short?: string[];
  /** The choice indices that have a button, in order; every choice by default. */
  only?: readonly number[];
}

/** One button per choice in a radio group, the current one lit. */
export function RadioButtons({
  relay,
  class: className,
  label,
  title,
  style,
  short,
  only,
}: RadioButtonsProps) {
  const current = relay.index.value;
  const texts = relay.choices.value;
  const shown = only ?? texts.map((_, i) => i);
  return (
    <div
      class={className}
      role="radiogroup"
      aria-label={label}
      title={title}
      style={style}
      data-parameter-index={relay.parameterIndex}
    >
      {shown.map((i) => (
        <button
          type="button"
          role="radio"
          aria-checked={i === current}
          class={i === current ? "is-on" : ""}
          onClick={() => relay.set(i)}
        >
          {short?.[i] ?? texts[i] ?? ""}
        </button>
      ))}
    </div>
  );
}

export function Segmented({ id, label, short, tooltip }: ChoiceProps) {
  const relay = useMemo(() => choice(id), [id]);
  return (
    <RadioButtons relay={relay} class="segmented" label={label} title={tooltip ?? label} short={short} />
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
  return (
    <RadioButtons
      relay={relay}
      class="engines"
      label="Engine"
      style={{ gridTemplateColumns: `repeat(${columns}, 1fr)` }}
    />
  );
}
