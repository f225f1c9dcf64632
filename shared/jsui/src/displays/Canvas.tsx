/** A display drawn on a canvas, once per animation frame and only when asked to. */
import { effect } from "@preact/signals";
import { useEffect, useRef } from "preact/hooks";
import { stageScale } from "../page/stage";

export type Draw = (g: CanvasRenderingContext2D, width: number, height: number) => void;

export interface Painter {
  /** Asks for one drawing on the next frame; many asks before it give one drawing. */
  invalidate(): void;
}

export interface CanvasProps {
  width: number;
  height: number;
  draw: Draw;
  /** Runs while the canvas lives; reads of signals in it redraw when they change. */
  watch?: () => void;
  /** Hands out the painter, for displays fed by events. */
  painter?: (painter: Painter) => (() => void) | void;
  label: string;
}

// The canvas being drawn, so that a display takes the colours of the part of the page it sits in.
let drawing: Element | null = null;

/** The colours of the current theme, read once per drawing from the style where the display sits. */
export function palette() {
  const style = getComputedStyle(drawing ?? document.documentElement);
  const read = (name: string) => style.getPropertyValue(name).trim();
  return {
    accent: read("--accent"),
    accentSoft: read("--accent-soft"),
    line: read("--line"),
    grid: read("--grid"),
    text: read("--text-faint"),
    ink: read("--text"),
    panel: read("--screen"),
    second: read("--second"),
    level: read("--level"),
  };
}

export function Canvas({ width, height, draw, watch, painter, label }: CanvasProps) {
  const ref = useRef<HTMLCanvasElement>(null);
  const drawRef = useRef(draw);
  drawRef.current = draw;

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    let frame = 0;
    const render = () => {
      frame = 0;
      const density = Math.min(4, (window.devicePixelRatio || 1) * stageScale.peek());
      const w = Math.round(width * density);
      const h = Math.round(height * density);
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
      const g = canvas.getContext("2d");
      if (!g) return;
      g.setTransform(density, 0, 0, density, 0, 0);
      g.clearRect(0, 0, width, height);
      drawing = canvas;
      try {
        drawRef.current(g, width, height);
      } finally {
        drawing = null;
      }
    };
    const invalidate = () => {
      if (!frame) frame = requestAnimationFrame(render);
    };
    const stopScale = effect(() => {
      void stageScale.value;
      invalidate();
    });
    const stopWatch = watch
      ? effect(() => {
          watch();
          invalidate();
        })
      : undefined;
    const stopTheme = new MutationObserver(invalidate);
    stopTheme.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
    const stopPainter = painter?.({ invalidate });
    return () => {
      if (frame) cancelAnimationFrame(frame);
      stopScale();
      stopWatch?.();
      stopTheme.disconnect();
      stopPainter?.();
    };
  }, [width, height]);

  return (
    <canvas
      ref={ref}
      class="display"
      role="img"
      aria-label={label}
      style={{ width: `${width}px`, height: `${height}px` }}
    />
  );
}
