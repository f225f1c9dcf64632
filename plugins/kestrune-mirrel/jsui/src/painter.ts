/** Displays fed by events: a list of whom to tell, and the hook that redraws a canvas when told. */
import { useEffect, useRef } from "preact/hooks";
import type { Painter } from "@kestrune/jsui/displays/Canvas";

export type Listeners = Set<() => void>;

export function notify(listeners: Listeners): void {
  for (const each of listeners) each();
}

/** The painter to hand to a Canvas, invalidated whenever any of the lists is told. */
export function usePainterOn(...lists: Listeners[]) {
  const painter = useRef<Painter | null>(null);
  useEffect(() => {
    const redraw = () => painter.current?.invalidate();
    for (const list of lists) list.add(redraw);
    return () => lists.forEach((list) => list.delete(redraw));
  }, []);
  return {
    painter,
    hand: (p: Painter) => {
      painter.current = p;
      return () => void (painter.current = null);
    },
  };
}
