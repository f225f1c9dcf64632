/** The header's tools: the clip to drag into the host, the MIDI setup and the lane colours. */
import { computed, useSignal } from "@preact/signals";
import { useRef } from "preact/hooks";
import { callNative, NativeError } from "@kestrune/jsui/bridge/backend";
import { showError } from "@kestrune/jsui/chrome/errors";
import { MidiIcon, PaletteIcon } from "@kestrune/jsui/icons/icons";
import { edition } from "../edition";
import { MidiSetup } from "../dialogs/MidiSetup";
import { PaletteDialog } from "../dialogs/PaletteDialog";
import { position } from "../song/store";

const dragStartPixels = 4;
/** The clip's length follows the position's events, but only a change of it renders. */
const clipBars = computed(() => position.value.clipBars);

function exportClip(mode: "drag" | "reveal"): void {
  callNative("pasquinMidiExport", mode)
    .then((answer) => {
      if (answer === false) throw new NativeError("The clip was not saved.");
    })
    .catch(showError);
}

/** The clip: drag it onto a host track for a MIDI clip of one pass of the pattern; click to find the file. */
function ClipHandle() {
  const press = useRef<{ x: number; y: number; dragged: boolean } | null>(null);
  const bars = clipBars.value;
  return (
    <button
      type="button"
      class="clip-handle"
      title="Drag onto a track of your host for a MIDI clip of this pattern; click to show the file"
      aria-label={`MIDI clip, ${bars} ${bars === 1 ? "bar" : "bars"}`}
      onPointerDown={(e) => {
        if (e.button === 0) press.current = { x: e.clientX, y: e.clientY, dragged: false };
      }}
      onPointerMove={(e) => {
        const p = press.current;
        if (!p || p.dragged || Math.hypot(e.clientX - p.x, e.clientY - p.y) < dragStartPixels) return;
        p.dragged = true;
        exportClip("drag");
      }}
      onPointerUp={() => {
        const p = press.current;
        press.current = null;
        if (p && !p.dragged) exportClip("reveal");
      }}
    >
      <svg width="22" height="14" viewBox="0 0 22 14" aria-hidden="true">
        <rect x="0.5" y="0.5" width="21" height="13" rx="2.5" fill="none" stroke="currentColor" />
        <path
          d="M4 9h3M8 5h3M12 7h2M15 4h3"
          stroke="var(--accent)"
          stroke-width="1.6"
          stroke-linecap="round"
        />
      </svg>
      <span class="figure">
        {bars} {bars === 1 ? "bar" : "bars"}
      </span>
    </button>
  );
}

export function HeaderTools() {
  const setup = useSignal(false);
  const colours = useSignal(false);
  return (
    <>
      {edition.midiExport && <ClipHandle />}
      <button
        type="button"
        class="header-tool"
        aria-haspopup="dialog"
        aria-label="MIDI setup"
        title="MIDI channel, controllers, keys and synthesiser"
        onClick={() => (setup.value = true)}
      >
        <MidiIcon size={14} />
        MIDI
      </button>
      {edition.lanePalette && (
        <button
          type="button"
          class="icon-button"
          aria-haspopup="dialog"
          aria-label="Lane colours"
          title="Lane colours"
          onClick={() => (colours.value = true)}
        >
          <PaletteIcon size={15} />
        </button>
      )}
      {setup.value && <MidiSetup onClose={() => (setup.value = false)} />}
      {colours.value && <PaletteDialog onClose={() => (colours.value = false)} />}
    </>
  );
}
