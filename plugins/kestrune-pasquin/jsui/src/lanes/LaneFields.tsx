/** A lane's length (linked lanes move together) and its lift, each change one undo step. */
import { useRef } from "preact/hooks";
import { MinusIcon, PlusIcon } from "@kestrune/jsui/icons/icons";
import { laneCount, stepCount, type Song } from "../song/model";
import { beginEdit, editChanged, finishEdit, shownSong, edit } from "../song/store";
import { patternOf } from "./stroke";

const dragPixelsPerStep = 5;
const liftWidth = 58;

function setLength(song: Song, laneIndex: number, length: number): void {
  const p = patternOf(song);
  const next = Math.min(stepCount, Math.max(1, Math.round(length)));
  if (song.linked) for (let l = 0; l < laneCount; l++) p.lengths[l] = next;
  else p.lengths[laneIndex] = next;
}

export function LengthField({ laneIndex }: { laneIndex: number }) {
  const drag = useRef<{ pointer: number; y: number; from: number } | null>(null);
  const length = patternOf(shownSong()).lengths[laneIndex]!;
  const by = (n: number) => edit((s) => setLength(s, laneIndex, patternOf(s).lengths[laneIndex]! + n));
  return (
    <div class="lane-length" title="Steps before the lane loops: drag, wheel or arrow keys">
      <button type="button" class="icon-button" tabIndex={-1} aria-label="Shorter" onClick={() => by(-1)}>
        <MinusIcon size={10} />
      </button>
      <div
        class="lane-length-value"
        role="spinbutton"
        tabIndex={0}
        aria-label="Lane length"
        aria-valuemin={1}
        aria-valuemax={stepCount}
        aria-valuenow={length}
        onKeyDown={(e) => {
          const step: Record<string, number> = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };
          const n = step[e.key];
          if (n === undefined) return;
          e.preventDefault();
          by(n * (e.shiftKey ? 4 : 1));
        }}
        onWheel={(e) => {
          e.preventDefault();
          by(e.deltaY < 0 ? 1 : -1);
        }}
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
          drag.current = { pointer: e.pointerId, y: e.clientY, from: length };
          beginEdit();
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (!d || d.pointer !== e.pointerId) return;
          setLength(shownSong(), laneIndex, d.from + Math.round((d.y - e.clientY) / dragPixelsPerStep));
          editChanged();
        }}
        onPointerUp={(e) => {
          if (drag.current?.pointer !== e.pointerId) return;
          drag.current = null;
          finishEdit();
        }}
      >
        {length}
      </div>
      <button type="button" class="icon-button" tabIndex={-1} aria-label="Longer" onClick={() => by(1)}>
        <PlusIcon size={10} />
      </button>
    </div>
  );
}

/** The lift: the whole lane up or down, applied as the song is played; the steps keep their values. */
export function LiftSlider({ laneIndex }: { laneIndex: number }) {
  const drag = useRef<{ pointer: number; x: number; from: number } | null>(null);
  const lift = patternOf(shownSong()).lift[laneIndex]!;
  const set = (song: Song, value: number) => {
    patternOf(song).lift[laneIndex] = Math.round(Math.min(1, Math.max(-1, value)) * 1000) / 1000;
  };
  const half = liftWidth / 2;
  const fill = Math.abs(lift) * half;
  return (
    <div
      class="lift"
      role="slider"
      tabIndex={0}
      aria-label="Lane lift"
      aria-valuemin={-100}
      aria-valuemax={100}
      aria-valuenow={Math.round(lift * 100)}
      title={`Lift ${lift > 0 ? "+" : ""}${Math.round(lift * 100)} %: raises or lowers the whole lane. Double-click for none.`}
      onKeyDown={(e) => {
        const step: Record<string, number> = {
          ArrowUp: 0.05,
          ArrowRight: 0.05,
          ArrowDown: -0.05,
          ArrowLeft: -0.05,
        };
        const n = step[e.key];
        if (n === undefined) return;
        e.preventDefault();
        edit((s) => set(s, patternOf(s).lift[laneIndex]! + n));
      }}
      onDblClick={() => edit((s) => set(s, 0))}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
        drag.current = { pointer: e.pointerId, x: e.clientX, from: lift };
        beginEdit();
      }}
      onPointerMove={(e) => {
        const d = drag.current;
        if (!d || d.pointer !== e.pointerId) return;
        const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
        const scale = box.width / liftWidth || 1;
        set(shownSong(), d.from + ((e.clientX - d.x) / scale / half) * (e.shiftKey ? 0.2 : 1));
        editChanged();
      }}
      onPointerUp={(e) => {
        if (drag.current?.pointer !== e.pointerId) return;
        drag.current = null;
        finishEdit();
      }}
    >
      <span class="lift-label">Lift</span>
      <svg width={liftWidth} height={12} aria-hidden="true">
        <rect class="lift-track" x={0} y={5} width={liftWidth} height={2} rx={1} />
        <rect class="lift-fill" x={lift >= 0 ? half : half - fill} y={4} width={fill} height={4} rx={1} />
        <rect class="lift-mark" x={half - 0.5} y={2} width={1} height={8} />
        <circle class="lift-knob" cx={half + lift * half} cy={6} r={3.5} />
      </svg>
    </div>
  );
}
