/** A switch over one on/off parameter. */
import { useMemo } from "preact/hooks";
import { toggle } from "../bridge/relays";

export interface ToggleProps {
  id: string;
  label: string;
  tooltip?: string;
}

export function Toggle({ id, label, tooltip }: ToggleProps) {
  const relay = useMemo(() => toggle(id), [id]);
  const on = relay.value.value;
  return (
    <button
      type="button"
      class={`toggle${on ? " is-on" : ""}`}
      role="switch"
      aria-checked={on}
      title={tooltip ?? label}
      data-parameter-index={relay.parameterIndex}
      onClick={() => relay.set(!relay.value.peek())}
    >
      <span class="toggle-led" aria-hidden="true" />
      {label}
    </button>
  );
}
