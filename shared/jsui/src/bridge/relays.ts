/** The plug-in's parameters as signals, over JUCE's relay states (found by parameter identifier). */
import { signal, type ReadonlySignal, type Signal } from "@preact/signals";
import {
  getComboBoxState,
  getSliderState,
  getToggleState,
  type ComboBoxState,
  type SliderProperties,
  type SliderState,
  type ToggleState,
} from "juce-frontend";
import { callNative, initialisationData, nativeExists, reportFailure } from "./backend";

export interface SliderRelay {
  readonly id: string;
  /** Normalised 0..1, as the host sees it. */
  readonly value: ReadonlySignal<number>;
  /** The parameter's own value (in its range). */
  readonly plain: ReadonlySignal<number>;
  readonly properties: ReadonlySignal<SliderProperties>;
  /** Whether the plug-in knows this parameter. */
  readonly known: boolean;
  /** Sets the normalised value; inside a gesture when one is open. */
  set(normalised: number): void;
  beginGesture(): void;
  endGesture(): void;
  toNormalised(plain: number): number;
}

export interface ToggleRelay {
  readonly id: string;
  readonly value: ReadonlySignal<boolean>;
  readonly parameterIndex: ReadonlySignal<number>;
  readonly name: ReadonlySignal<string>;
  readonly known: boolean;
  set(value: boolean): void;
}

export interface ChoiceRelay {
  readonly id: string;
  readonly index: ReadonlySignal<number>;
  readonly choices: ReadonlySignal<string[]>;
  readonly parameterIndex: ReadonlySignal<number>;
  readonly name: ReadonlySignal<string>;
  readonly known: boolean;
  set(index: number): void;
}

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));

function sliderFrom(id: string, state: SliderState): SliderRelay {
  const properties = signal<SliderProperties>({ ...state.properties });
  const plain = signal(state.getScaledValue());
  const value = signal(0);
  const toNormalised = (x: number) => {
    const { start, end, skew } = properties.peek();
    return end > start ? Math.pow(clamp01((x - start) / (end - start)), skew) : 0;
  };
  const refresh = () => {
    plain.value = state.getScaledValue();
    value.value = toNormalised(plain.value);
  };
  state.valueChangedEvent.addListener(refresh);
  state.propertiesChangedEvent.addListener(() => {
    properties.value = { ...state.properties };
    refresh();
  });
  refresh();
  return {
    id,
    value,
    plain,
    properties,
    known: initialisationData("__juce__sliders").includes(id),
    set(normalised) {
      state.setNormalisedValue(clamp01(normalised));
      refresh();
    },
    beginGesture: () => state.sliderDragStarted(),
    endGesture: () => state.sliderDragEnded(),
    toNormalised,
  };
}

function toggleFrom(id: string, state: ToggleState): ToggleRelay {
  const value = signal(state.getValue());
  const parameterIndex = signal(state.properties.parameterIndex);
  const name = signal(state.properties.name);
  state.valueChangedEvent.addListener(() => (value.value = state.getValue()));
  state.propertiesChangedEvent.addListener(() => {
    parameterIndex.value = state.properties.parameterIndex;
    name.value = state.properties.name;
  });
  return {
    id,
    value,
    parameterIndex,
    name,
    known: initialisationData("__juce__toggles").includes(id),
    set(next) {
      state.setValue(next);
      value.value = next;
    },
  };
}

function choiceFrom(id: string, state: ComboBoxState): ChoiceRelay {
  const index = signal(state.getChoiceIndex());
  const list = signal<string[]>([...state.properties.choices]);
  const parameterIndex = signal(state.properties.parameterIndex);
  const name = signal(state.properties.name);
  const refresh = () => (index.value = Math.max(0, state.getChoiceIndex()));
  state.valueChangedEvent.addListener(refresh);
  state.propertiesChangedEvent.addListener(() => {
    list.value = [...state.properties.choices];
    parameterIndex.value = state.properties.parameterIndex;
    name.value = state.properties.name;
    refresh();
  });
  return {
    id,
    index,
    choices: list,
    parameterIndex,
    name,
    known: initialisationData("__juce__comboBoxes").includes(id),
    set(next) {
      const count = list.peek().length;
      if (count < 1) return;
      const clamped = Math.min(count - 1, Math.max(0, Math.round(next)));
      state.setChoiceIndex(clamped);
      index.value = clamped;
    },
  };
}

/** A parameter's relay is made on first use and shared by every control over it. */
function kept<R>(relays: Map<string, R>, id: string, make: () => R): R {
  let relay = relays.get(id);
  if (!relay) relays.set(id, (relay = make()));
  return relay;
}

const sliders = new Map<string, SliderRelay>();
const toggles = new Map<string, ToggleRelay>();
const choices = new Map<string, ChoiceRelay>();

export function slider(id: string): SliderRelay {
  return kept(sliders, id, () => sliderFrom(id, getSliderState(id)));
}

export function toggle(id: string): ToggleRelay {
  return kept(toggles, id, () => toggleFrom(id, getToggleState(id)));
}

export function choice(id: string): ChoiceRelay {
  return kept(choices, id, () => choiceFrom(id, getComboBoxState(id)));
}

/** A short gesture for a single step (wheel, keys): opened on the first step, closed after a pause. */
export function stepGesture(relay: SliderRelay, pauseMs = 400): (normalised: number) => void {
  let timer = 0;
  return (normalised) => {
    if (timer === 0) relay.beginGesture();
    else window.clearTimeout(timer);
    relay.set(normalised);
    timer = window.setTimeout(() => {
      timer = 0;
      relay.endGesture();
    }, pauseMs);
  };
}

let defaults: Promise<Record<string, number>> | null = null;

/** The parameters' default values, as the plug-in gives them (empty when it gives none). */
export function parameterDefaults(): Promise<Record<string, number>> {
  if (!defaults) {
    defaults = nativeExists("parameterDefaults")
      ? callNative("parameterDefaults").then((answer) =>
          answer && typeof answer === "object" ? (answer as Record<string, number>) : {},
        )
      : Promise.resolve({});
    defaults = defaults.catch((error) => {
      reportFailure(error);
      return {};
    });
  }
  return defaults;
}

/** Puts a parameter back to the plug-in's default, as one gesture: what a double-click on its control does. */
export function resetToDefault(relay: SliderRelay): void {
  void parameterDefaults().then((all) => {
    const plain = all[relay.id];
    if (typeof plain !== "number") return;
    relay.beginGesture();
    relay.set(relay.toNormalised(plain));
    relay.endGesture();
  });
}

/** The display text of a parameter's current value, from the plug-in. */
export function knobText(id: string): Signal<string> & { refresh(): void } {
  const text = signal("") as Signal<string> & { refresh(): void };
  let asking = false;
  let again = false;
  const ask = () => {
    if (asking) {
      again = true;
      return;
    }
    asking = true;
    callNative("formatKnobValue", id)
      .then((answer) => {
        if (typeof answer === "string") text.value = answer;
      })
      .catch(reportFailure)
      .finally(() => {
        asking = false;
        if (again) {
          again = false;
          ask();
        }
      });
  };
  text.refresh = ask;
  return text;
}
