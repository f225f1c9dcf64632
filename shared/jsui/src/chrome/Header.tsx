/** The header of every page: product, power, presets and the menu. */
import { useSignal } from "@preact/signals";
import type { ComponentChildren, FunctionComponent } from "preact";
import { useMemo } from "preact/hooks";
import { toggle } from "../bridge/relays";
import { MarkIcon, MenuIcon, PowerIcon } from "../icons/icons";
import { Menu } from "./Menu";
import { PresetBar, type PresetBarProps } from "./PresetBar";

export interface PowerSwitch {
  id: string;
  /** What the switch does, for its label and tooltip ("Effect on", "Run"). */
  label: string;
  onTip: string;
  offTip: string;
  icon?: FunctionComponent<{ size?: number }>;
}

const effectPower: PowerSwitch = {
  id: "on",
  label: "Effect on",
  onTip: "On: click to bypass",
  offTip: "Off: click to switch on",
};

export interface HeaderProps extends PresetBarProps {
  product: string;
  /** One row: brand, preset bar, tools and menu side by side. */
  wide?: boolean;
  power?: PowerSwitch | undefined;
  tools?: (() => ComponentChildren) | undefined;
}

export function Header({ product, categories, groupOrder, wide = false, power: spec, tools }: HeaderProps) {
  const switchSpec = spec ?? effectPower;
  const power = useMemo(() => toggle(switchSpec.id), [switchSpec.id]);
  const menu = useSignal(false);
  const on = power.value.value;
  const Icon = switchSpec.icon ?? PowerIcon;
  const bar = <PresetBar categories={categories} groupOrder={groupOrder} />;
  return (
    <header class={wide ? "header header--wide" : "header"}>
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
          aria-label={switchSpec.label}
          title={on ? switchSpec.onTip : switchSpec.offTip}
          data-parameter-index={power.parameterIndex}
          onClick={() => power.set(!power.value.peek())}
        >
          <Icon size={13} />
        </button>
        {wide && bar}
        {wide && tools && <div class="header-tools">{tools()}</div>}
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
      {!wide && bar}
      {menu.value && <Menu product={product} onClose={() => (menu.value = false)} />}
    </header>
  );
}
