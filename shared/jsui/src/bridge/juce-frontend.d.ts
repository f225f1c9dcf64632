/** Types of JUCE's own JavaScript front end, which the build aliases as "juce-frontend". */
declare module "juce-frontend" {
  interface ListenerList {
    addListener(listener: () => void): number;
    removeListener(id: number): void;
  }

  export interface SliderProperties {
    start: number;
    end: number;
    skew: number;
    name: string;
    label: string;
    numSteps: number;
    interval: number;
    parameterIndex: number;
  }

  export interface SliderState {
    readonly name: string;
    properties: SliderProperties;
    readonly valueChangedEvent: ListenerList;
    readonly propertiesChangedEvent: ListenerList;
    getScaledValue(): number;
    getNormalisedValue(): number;
    setNormalisedValue(value: number): void;
    sliderDragStarted(): void;
    sliderDragEnded(): void;
  }

  export interface ToggleState {
    readonly name: string;
    properties: { name: string; parameterIndex: number };
    readonly valueChangedEvent: ListenerList;
    readonly propertiesChangedEvent: ListenerList;
    getValue(): boolean;
    setValue(value: boolean): void;
  }

  export interface ComboBoxState {
    readonly name: string;
    properties: { name: string; parameterIndex: number; choices: string[] };
    readonly valueChangedEvent: ListenerList;
    readonly propertiesChangedEvent: ListenerList;
    getChoiceIndex(): number;
    setChoiceIndex(index: number): void;
  }

  export function getNativeFunction(name: string): (...args: unknown[]) => Promise<unknown>;
  export function getSliderState(name: string): SliderState;
  export function getToggleState(name: string): ToggleState;
  export function getComboBoxState(name: string): ComboBoxState;

  export class ControlParameterIndexUpdater {
    constructor(annotation: string);
    handleMouseMove(event: MouseEvent): void;
  }
}

/** What the browser view defines before the page's scripts run. */
interface JuceBackend {
  addEventListener(eventId: string, listener: (payload: unknown) => void): unknown;
  emitEvent(eventId: string, payload: unknown): void;
  emitByBackend(eventId: string, payload: string): void;
}

interface Window {
  __JUCE__?: {
    postMessage(message: string): void;
    backend?: JuceBackend;
    initialisationData?: Record<string, unknown[]>;
  };
}
