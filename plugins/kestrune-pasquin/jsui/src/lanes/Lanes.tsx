/** The lanes in the song's order, the note grid among them, with the chips that show hidden lanes. */
import { useRef } from "preact/hooks";
import { LinkIcon } from "@kestrune/jsui/icons/icons";
import { laneColours } from "../settings/palettes";
import { laneCount, laneNames, type Song } from "../song/model";
import { beginEdit, edit, editChanged, editedSlot, finishEdit, shownSong, songVersion } from "../song/store";
import { laneGap, noteGridHeight, valueLaneHeight } from "./geometry";
import { LaneRow } from "./LaneRow";

/** Moves a shown lane to another place among the shown lanes; hidden lanes keep their places. */
export function moveLane(song: Song, laneIndex: number, toShownPlace: number): void {
  const shown = song.order.filter((l) => song.shown[l]);
  const from = shown.indexOf(laneIndex);
  if (from < 0) return;
  shown.splice(from, 1);
  shown.splice(Math.min(shown.length, Math.max(0, toShownPlace)), 0, laneIndex);
  let next = 0;
  song.order = song.order.map((l) => (song.shown[l] ? shown[next++]! : l));
}

export function Lanes() {
  // The lanes show the edited pattern: they follow the song and the choice of pattern.
  void songVersion.value;
  void editedSlot.value;
  const song = shownSong();
  const shown = song.order.filter((l) => song.shown[l]);
  const grid = noteGridHeight(shown.length - 1);
  const stack = useRef<HTMLDivElement>(null);
  const drag = useRef<{ pointer: number; lane: number } | null>(null);

  const onGrip = (laneIndex: number) => (e: PointerEvent) => {
    if (e.button !== 0 || drag.current) return;
    e.preventDefault();
    drag.current = { pointer: e.pointerId, lane: laneIndex };
    beginEdit();
    // The window hears the drag: moving the lane moves its element, which would lose a pointer capture.
    const move = (m: PointerEvent) => {
      if (drag.current?.pointer !== m.pointerId) return;
      const rows = [...(stack.current?.querySelectorAll<HTMLElement>(".lane") ?? [])];
      const place = rows.filter((r) => {
        const box = r.getBoundingClientRect();
        return m.clientY > box.top + box.height / 2 && Number(r.dataset.lane) !== laneIndex;
      }).length;
      const s = shownSong();
      const before = s.order.join();
      moveLane(s, laneIndex, place);
      if (s.order.join() !== before) editChanged();
    };
    const up = (u: PointerEvent) => {
      if (drag.current?.pointer !== u.pointerId) return;
      drag.current = null;
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", up);
      finishEdit();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", up);
  };

  const hidden = Array.from({ length: laneCount }, (_, l) => l).filter((l) => !song.shown[l]);
  return (
    <div class="lanes">
      <div class="lane-stack" ref={stack} style={{ gap: `${laneGap}px` }}>
        {shown.map((l) => (
          <LaneRow key={l} laneIndex={l} height={l === 0 ? grid : valueLaneHeight} onGrip={onGrip(l)} />
        ))}
      </div>
      <div class="lane-bar">
        <button
          type="button"
          class={`toggle${song.linked ? " is-on" : ""}`}
          role="switch"
          aria-checked={song.linked}
          title="Linked lengths: changing one lane's length changes them all"
          onClick={() => edit((s) => (s.linked = !s.linked))}
        >
          <LinkIcon size={12} />
          Linked lengths
        </button>
        <span class="lane-bar-title">{hidden.length ? "Show" : "All lanes shown"}</span>
        {hidden.map((l) => (
          <button
            type="button"
            class="lane-chip"
            title={`Show the ${laneNames[l]} lane`}
            onClick={() => edit((s) => (s.shown[l] = true))}
          >
            <span class="lane-dot" style={{ background: laneColours()[l] }} />
            {laneNames[l]}
          </button>
        ))}
      </div>
    </div>
  );
}
