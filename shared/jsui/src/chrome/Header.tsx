/** The header of every page: product, power, presets and the menu. */
import { useSignal } from "@preact/signals";
import { useMemo } from "preact/hooks";
import { toggle } from "../bridge/relays";
import { MarkIcon, MenuIcon, PowerIcon } from "../icons/icons";
import { Menu } from "./Menu";
import { PresetBar, type PresetBarProps } from "./PresetBar";

export interface HeaderProps extends PresetBarProps {
  product: string;
}

export function Header({ product, categories, groupOrder }: HeaderProps) {
  const power = useMemo(() => toggle("on"), []);
  const menu = useSignal(false);
  const on = power.value.value;
  return (
    <header class="header">
      <div class="header-row">
        <span class="brand">
          <MarkIcon size={15} />
          <span class="brand-name">{product}</span>
        </span>
        <button
          type="button"
          class={`power${on ? " is-on" : ""}`}
          role="switch"
          aria-checked={on}
          aria-label="Effect on"
          title={on ? "On: click to bypass" : "Off: click to switch on"}
          data-parameter-index={power.parameterIndex}
          onClick={() => power.set(!power.value.peek())}
        >
          <PowerIcon size={13} />
        </button>
        <button
          type="button"
          class="icon-button"
          aria-label="Menu"
          aria-haspopup="dialog"
          title="Theme, version and updates"
          onClick={() => (menu.value = true)}
        >
          <MenuIcon />
        </button>
      </div>
      <PresetBar categories={categories} groupOrder={groupOrder} />
      {menu.value && <Menu product={product} onClose={() => (menu.value = false)} />}
    </header>
  );
}
