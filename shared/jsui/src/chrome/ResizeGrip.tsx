/** The window's resize corner, drawn by the page and driven through the corner natives. */
import { useSignal } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { reportFailure } from "../bridge/backend";
import { corner } from "../bridge/face";

export function ResizeGrip() {
  const inset = useSignal(0);
  const drag = useRef<{
    pointer: number;
    x: number;
    y: number;
    dx: number;
    dy: number;
    frame: number;
  } | null>(null);
  useEffect(() => {
    if (corner.available())
      corner
        .inset()
        .then((px) => (inset.value = px))
        .catch(reportFailure);
  }, []);
  if (!corner.available()) return null;

  const send = () => {
    const d = drag.current;
    if (!d) return;
    d.frame = 0;
    corner.drag(d.dx, d.dy).catch(reportFailure);
  };
  const onDown = (e: PointerEvent) => {
    if (e.button !== 0) return;
    (e.currentTarget as HTMLElement).setPointerCapture(e.pointerId);
    drag.current = { pointer: e.pointerId, x: e.screenX, y: e.screenY, dx: 0, dy: 0, frame: 0 };
    corner.start().catch(reportFailure);
    e.preventDefault();
  };
  const onMove = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    d.dx = e.screenX - d.x;
    d.dy = e.screenY - d.y;
    if (!d.frame) d.frame = requestAnimationFrame(send);
  };
  const onEnd = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    if (d.frame) cancelAnimationFrame(d.frame);
    send();
    drag.current = null;
    corner.end().catch(reportFailure);
  };
  return (
    <div
      class="grip"
      style={{ bottom: `${inset.value}px` }}
      title="Drag to resize"
      aria-hidden="true"
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onEnd}
      onPointerCancel={onEnd}
      onLostPointerCapture={onEnd}
    >
      <svg width="18" height="18" viewBox="0 0 18 18">
        <path d="M16 6 6 16M16 10.5 10.5 16M16 14.5 14.5 16" stroke="currentColor" stroke-width="1.3" />
      </svg>
    </div>
  );
}
