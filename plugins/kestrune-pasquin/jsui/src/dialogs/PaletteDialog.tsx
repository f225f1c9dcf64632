/** The twelve lane palettes. */
import { Popup } from "@kestrune/jsui/chrome/Popup";
import { laneNames } from "../song/model";
import { choosePalette, lanePalettes, paletteIndex } from "../settings/palettes";

export function PaletteDialog({ onClose }: { onClose: () => void }) {
  return (
    <Popup title="Lane colours" size="wide" onClose={onClose}>
      <div class="palettes" role="listbox" aria-label="Lane colours">
        {lanePalettes.map((p, i) => (
          <button
            type="button"
            role="option"
            aria-selected={i === paletteIndex.value}
            class={`palette${i === paletteIndex.value ? " is-on" : ""}`}
            onClick={() => choosePalette(i)}
          >
            <span class="palette-swatches">
              {p.colours.map((c, lane) => (
                <span class="palette-swatch" style={{ background: c }} title={laneNames[lane]} />
              ))}
            </span>
            <span class="palette-name">{p.name}</span>
          </button>
        ))}
      </div>
    </Popup>
  );
}
