/** The key: the root, a named scale, and the weight of each interval, which the generators favour. */
import { useSignal } from "@preact/signals";
import { useRef } from "preact/hooks";
import { Popup } from "@kestrune/jsui/chrome/Popup";
import { CaretIcon } from "@kestrune/jsui/icons/icons";
import { pitchName } from "../song/model";
import { namedScales, withWeights } from "../song/scales";
import { beginEdit, edit, editChanged, finishEdit, shownSong, songVersion } from "../song/store";

const weightsWidth = 276;
const weightsHeight = 54;
const highestWeight = 4;
const intervalNames = ["1", "♭2", "2", "♭3", "3", "4", "♭5", "5", "♭6", "6", "♭7", "7"];

/** The weights as twelve bars to drag: a bar at the foot leaves its interval out (the root always stays). */
function Weights() {
  void songVersion.value;
  const scale = shownSong().scale;
  const drag = useRef<{ pointer: number; interval: number } | null>(null);
  const column = weightsWidth / 12;
  const at = (e: PointerEvent) => {
    const box = (e.currentTarget as SVGElement).getBoundingClientRect();
    const scaleFactor = box.width / weightsWidth || 1;
    return {
      interval: Math.min(11, Math.max(0, Math.floor((e.clientX - box.left) / scaleFactor / column))),
      weight:
        Math.round((1 - (e.clientY - box.top) / scaleFactor / (weightsHeight - 14)) * highestWeight * 4) / 4,
    };
  };
  const write = (interval: number, weight: number) => {
    const s = shownSong();
    const w = [...s.scale.weight];
    w[interval] = Math.min(highestWeight, Math.max(interval === 0 ? 0.25 : 0, weight));
    if (w.filter((x) => x > 0).length < 2) return; // a scale keeps two intervals at least
    s.scale = withWeights(s.scale, w);
    editChanged();
  };
  return (
    <svg
      class="weights"
      width={weightsWidth}
      height={weightsHeight}
      role="img"
      aria-label="Interval weights: drag a bar up to favour an interval, to the foot to leave it out"
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        (e.currentTarget as SVGElement).setPointerCapture(e.pointerId);
        const p = at(e);
        drag.current = { pointer: e.pointerId, interval: p.interval };
        beginEdit();
        write(p.interval, p.weight);
      }}
      onPointerMove={(e) => {
        if (drag.current?.pointer !== e.pointerId) return;
        write(drag.current.interval, at(e).weight);
      }}
      onPointerUp={(e) => {
        if (drag.current?.pointer !== e.pointerId) return;
        drag.current = null;
        finishEdit();
      }}
    >
      {scale.weight.map((w, i) => {
        const h = (Math.min(highestWeight, w) / highestWeight) * (weightsHeight - 16);
        const x = i * column + 2;
        return (
          <g>
            <rect class="weight-track" x={x} y={0} width={column - 4} height={weightsHeight - 14} rx={2} />
            {w > 0 && (
              <rect
                class="weight-bar"
                x={x}
                y={weightsHeight - 14 - h}
                width={column - 4}
                height={Math.max(2, h)}
                rx={2}
              />
            )}
            <text
              class={`weight-name${w > 0 ? " is-in" : ""}`}
              x={x + (column - 4) / 2}
              y={weightsHeight - 2}
            >
              {intervalNames[i]}
            </text>
          </g>
        );
      })}
    </svg>
  );
}

export function ScalePanel() {
  void songVersion.value;
  const scale = shownSong().scale;
  const list = useSignal(false);
  return (
    <section class="panel scale" aria-label="Scale">
      <div class="panel-title">
        Scale
        <button
          type="button"
          class="scale-name"
          aria-haspopup="listbox"
          title="Choose a named scale"
          onClick={() => (list.value = true)}
        >
          {pitchName(scale.root)} {scale.name}
          <CaretIcon size={11} />
        </button>
      </div>
      <div class="roots" role="radiogroup" aria-label="Root">
        {Array.from({ length: 12 }, (_, i) => (
          <button
            type="button"
            role="radio"
            aria-checked={scale.root === i}
            class={scale.root === i ? "is-on" : ""}
            title={`Root ${pitchName(i)}`}
            onClick={() => edit((s) => (s.scale = { ...s.scale, root: i }))}
          >
            {pitchName(i)}
          </button>
        ))}
      </div>
      <Weights />
      {list.value && (
        <Popup title="Scale" onClose={() => (list.value = false)}>
          <div class="choice-list" role="listbox" aria-label="Scale">
            {namedScales.map((s) => (
              <button
                type="button"
                role="option"
                aria-selected={s.name === scale.name}
                class={s.name === scale.name ? "is-on" : ""}
                onClick={() => {
                  list.value = false;
                  edit((song) => (song.scale = { ...song.scale, name: s.name, weight: [...s.weight] }));
                }}
              >
                {s.name}
              </button>
            ))}
          </div>
        </Popup>
      )}
    </section>
  );
}
