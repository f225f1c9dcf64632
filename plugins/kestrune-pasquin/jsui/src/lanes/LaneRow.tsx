/** One lane: its header (name, dice, lock, show, length, lift, reorder) and its canvas, painted by dragging. */
import { useRef } from "preact/hooks";
import { reportFailure } from "@kestrune/jsui/bridge/backend";
import { choice, slider } from "@kestrune/jsui/bridge/relays";
import { Canvas, type Painter } from "@kestrune/jsui/displays/Canvas";
import { DiceIcon, EyeIcon, GripIcon, LockIcon } from "@kestrune/jsui/icons/icons";
import { edition } from "../edition";
import { laneColours } from "../settings/palettes";
import { laneKeys, laneNames, laneRange, type Song, type ValueKey } from "../song/model";
import { act, edit, editedSlot, flash, position, shownSong, songVersion } from "../song/store";
import { canvasWidth, degreeRows, lockStrip, viewSteps } from "./geometry";
import { drawNoteGrid, drawValueLane, playingStep, type LanePicture } from "./drawLanes";
import { ControllerPicker } from "./ControllerPicker";
import { LengthField, LiftSlider } from "./LaneFields";
import {
  patternOf,
  pointOf,
  stroking,
  strokeHandlers,
  writeLock,
  writeValue,
  type Paint,
  type StrokeArea,
  type StrokePoint,
} from "./stroke";

/** What rewrites a lane on its own: the free edition has the dice alone. */
const changers = edition.mutation ? "Dice and Mutate" : "Dice";

const flashMs = 900;

export interface LaneRowProps {
  laneIndex: number;
  height: number;
  onGrip: (e: PointerEvent) => void;
}

function picture(laneIndex: number): LanePicture {
  const song = shownSong();
  const pattern = patternOf(song);
  const pos = position.value;
  const direction = choice("direction").index.value;
  const f = flash.value;
  const age = performance.now() - f.at;
  const playing = pos.playing && pos.pattern === editedSlot.value;
  return {
    song,
    pattern,
    laneIndex,
    steps: viewSteps(song, pattern),
    colour: laneColours()[laneIndex] ?? "#888",
    playing: playing ? playingStep(pos.step, pattern.lengths[laneIndex]!, direction) : -1,
    flashSteps: f.steps,
    flashLevel: age < flashMs ? 1 - age / flashMs : 0,
    transpose: Math.round(slider("transpose").plain.value),
  };
}

/** What a stroke in the note grid does: on a note, it erases; elsewhere it draws notes at the pointer's degree. */
function noteStroke(rows: number): StrokeArea["begin"] {
  return (song, point, clearing) => {
    const p = patternOf(song);
    const length = Math.max(1, p.lengths[0]!);
    const i = point.step % length;
    const degreeAt = (y: number) => Math.min(rows - 1, Math.max(0, Math.floor((1 - y) * rows)));
    const erase = clearing || (p.on[i] && p.degree[i] === degreeAt(point.y));
    const paint: Paint = (s, step, y) => {
      const q = patternOf(s);
      for (let at = step % length; at < 64; at += length) {
        q.on[at] = !erase;
        if (!erase) q.degree[at] = degreeAt(y);
      }
    };
    return paint;
  };
}

function valueStroke(laneIndex: number, gate: boolean): StrokeArea["begin"] {
  const key = laneKeys[laneIndex] as ValueKey;
  return (song, point, clearing) => {
    const p = patternOf(song);
    const length = Math.max(1, p.lengths[laneIndex]!);
    const wasOn = p[key][point.step % length]! >= 0.5;
    return (s, step, y) => {
      const { low, high, whole, initial } = laneRange[key];
      const v = clearing
        ? initial
        : gate
          ? wasOn
            ? 0
            : 1
          : whole
            ? Math.round(low + (1 - Math.min(1, Math.max(0, y))) * (high - low))
            : Math.round((1 - Math.min(1, Math.max(0, y))) * 1000) / 1000;
      writeValue(s, laneIndex, key, step, v);
    };
  };
}

function lockStroke(laneIndex: number): StrokeArea["begin"] {
  return (song, point, clearing) => {
    const p = patternOf(song);
    const lock = !clearing && !p.stepLocked[laneIndex]![point.step];
    return (s, step) => writeLock(s, laneIndex, step, lock);
  };
}

export function LaneRow({ laneIndex, height, onGrip }: LaneRowProps) {
  const painter = useRef<Painter | null>(null);
  const hover = useRef<StrokePoint | null>(null);
  const inLocks = useRef(false);
  const isNotes = laneIndex === 0;
  const song = shownSong();
  const pattern = patternOf(song);
  const gate = laneIndex === 3 && song.chanceGate;
  const locked = pattern.laneLocked[laneIndex]!;

  const area = (): StrokeArea => {
    const s = shownSong();
    const p = patternOf(s);
    const steps = viewSteps(s, p);
    if (inLocks.current)
      return { steps, top: height - lockStrip, height: lockStrip, begin: lockStroke(laneIndex) };
    if (isNotes) {
      const rows = degreeRows(s, p);
      return { steps, top: 0, height: height - lockStrip - 1, begin: noteStroke(rows) };
    }
    return { steps, top: 4, height: height - lockStrip - 7, begin: valueStroke(laneIndex, gate) };
  };
  const handlers = strokeHandlers(area);
  const onPointerDown = (e: PointerEvent) => {
    const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
    const scale = box.width / canvasWidth || 1;
    inLocks.current = (e.clientY - box.top) / scale >= height - lockStrip - 1;
    handlers.onPointerDown(e);
  };

  const onHover = (e: PointerEvent) => {
    if (!stroking()) {
      const a = area();
      const point = pointOf(e, a.steps, a.top, a.height);
      const was = hover.current;
      hover.current = inLocks.current ? null : point;
      if (!was || was.step !== point.step || Math.abs(was.y - point.y) > 0.01) painter.current?.invalidate();
    }
    handlers.onPointerMove(e);
  };
  const onLeave = () => {
    hover.current = null;
    painter.current?.invalidate();
  };

  const draw = (g: CanvasRenderingContext2D, w: number, h: number) => {
    const p = picture(laneIndex);
    const at = stroking() ? null : hover.current;
    if (isNotes) drawNoteGrid(g, w, h, p, degreeRows(p.song, p.pattern), at);
    else drawValueLane(g, h, p, p.laneIndex === 3 && p.song.chanceGate, at);
    if (p.flashLevel > 0) painter.current?.invalidate(); // the flash fades over the next frames
  };
  const watch = () => {
    void songVersion.value;
    void position.value;
    void flash.value;
    void editedSlot.value;
    laneColours();
    void slider("transpose").plain.value;
    void choice("direction").index.value;
  };

  const toggleLock = () =>
    edit((s: Song) => {
      const p = patternOf(s);
      p.laneLocked[laneIndex] = !p.laneLocked[laneIndex];
    });
  const hide = () => edit((s: Song) => (s.shown[laneIndex] = false));
  const dice = () => act("dice", laneIndex).catch(reportFailure);
  const name = laneNames[laneIndex]!;

  return (
    <div
      class={`lane${isNotes ? " lane--notes" : ""}`}
      style={{ height: `${height}px` }}
      data-lane={laneIndex}
    >
      <div class="lane-head">
        <div class="lane-title">
          <button
            type="button"
            class="lane-grip"
            aria-label={`Move the ${name} lane`}
            title="Drag to reorder the lanes"
            onPointerDown={onGrip}
          >
            <GripIcon size={12} />
          </button>
          <span class="lane-dot" style={{ background: laneColours()[laneIndex] }} />
          <span class="lane-name">{name}</span>
          {(laneIndex === 6 || laneIndex === 7) && (
            <ControllerPicker id={laneIndex === 6 ? "cc1" : "cc2"} lane={name} />
          )}
          {laneIndex === 3 && (
            <button
              type="button"
              class={`toggle lane-gate${song.chanceGate ? " is-on" : ""}`}
              role="switch"
              aria-checked={song.chanceGate}
              title="Chance as a gate: each step plays or rests"
              onClick={() => edit((s) => (s.chanceGate = !s.chanceGate))}
            >
              Gate
            </button>
          )}
          <span class="lane-tools">
            <button
              type="button"
              class="icon-button"
              aria-label={`Dice the ${name} lane`}
              title={locked ? "Locked: unlock to dice" : `Dice the ${name} lane alone`}
              disabled={locked}
              onClick={dice}
            >
              <DiceIcon size={13} />
            </button>
            <button
              type="button"
              class={`icon-button${locked ? " is-on" : ""}`}
              aria-label={`Lock the ${name} lane`}
              aria-pressed={locked}
              title={`${locked ? "Locked" : "Lock"}: ${changers} leave${edition.mutation ? "" : "s"} this lane alone`}
              onClick={toggleLock}
            >
              <LockIcon size={13} />
            </button>
            {!isNotes && (
              <button
                type="button"
                class="icon-button"
                aria-label={`Hide the ${name} lane`}
                title="Hide this lane"
                onClick={hide}
              >
                <EyeIcon size={13} />
              </button>
            )}
          </span>
        </div>
        <div class="lane-fields">
          <LengthField laneIndex={laneIndex} />
          <LiftSlider laneIndex={laneIndex} />
        </div>
        {isNotes && (
          <p class="lane-hint">
            <b>Drag</b> to draw notes
            <br />
            <b>Start on a note</b> or use the
            <br />
            <b>right button</b> to erase
            <br />
            <b>Shift</b> for a straight line
            <br />
            <b>Paint the strip below</b> to keep
            <br />
            steps from {changers}
          </p>
        )}
      </div>
      <div
        class={`lane-canvas${locked ? " is-locked" : ""}`}
        onPointerDown={onPointerDown}
        onPointerMove={(e) => {
          if (!stroking()) {
            const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
            inLocks.current =
              (e.clientY - box.top) / (box.width / canvasWidth || 1) >= height - lockStrip - 1;
          }
          onHover(e);
        }}
        onPointerLeave={onLeave}
        onContextMenu={(e) => e.preventDefault()}
        onPointerUp={handlers.onPointerUp}
        onPointerCancel={handlers.onPointerCancel}
        onLostPointerCapture={handlers.onLostPointerCapture}
        title={
          isNotes
            ? "Drag to draw notes; start on a note, or use the right button, to erase; Shift for a straight line. The strip below locks steps."
            : "Drag to paint values; Shift for a straight line; the right button puts values back. The strip below locks steps."
        }
      >
        <Canvas
          width={canvasWidth}
          height={height}
          label={isNotes ? "Note grid" : `${name} lane`}
          draw={draw}
          watch={watch}
          painter={(p) => {
            painter.current = p;
          }}
        />
      </div>
    </div>
  );
}
