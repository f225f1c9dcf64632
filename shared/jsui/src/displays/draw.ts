/** Drawing helpers shared by the displays. */
import { palette } from "./Canvas";

export type Palette = ReturnType<typeof palette>;

/** A quiet grid of vertical and horizontal lines. */
export function grid(
  g: CanvasRenderingContext2D,
  w: number,
  h: number,
  p: Palette,
  columns = 8,
  rows = 4,
): void {
  g.strokeStyle = p.grid;
  g.lineWidth = 1;
  g.beginPath();
  for (let i = 1; i < columns; i++) {
    const x = Math.round((i * w) / columns) + 0.5;
    g.moveTo(x, 0);
    g.lineTo(x, h);
  }
  for (let j = 1; j < rows; j++) {
    const y = Math.round((j * h) / rows) + 0.5;
    g.moveTo(0, y);
    g.lineTo(w, y);
  }
  g.stroke();
}

/** Strokes y(x) over the width, x in 0..1; y in 0..1 from the bottom, inside a margin. */
export function curve(
  g: CanvasRenderingContext2D,
  w: number,
  h: number,
  y: (x: number) => number,
  stroke: string,
  options: { fill?: string; width?: number; margin?: number; steps?: number } = {},
): void {
  const m = options.margin ?? 6;
  const steps = options.steps ?? Math.ceil(w);
  const at = (i: number) => {
    const x = i / steps;
    return [x * w, m + (1 - Math.min(1, Math.max(0, y(x)))) * (h - 2 * m)] as const;
  };
  g.beginPath();
  for (let i = 0; i <= steps; i++) {
    const [px, py] = at(i);
    if (i === 0) g.moveTo(px, py);
    else g.lineTo(px, py);
  }
  if (options.fill) {
    g.save();
    g.lineTo(w, h);
    g.lineTo(0, h);
    g.closePath();
    const shade = g.createLinearGradient(0, 0, 0, h);
    shade.addColorStop(0, options.fill);
    shade.addColorStop(1, "transparent");
    g.fillStyle = shade;
    g.fill();
    g.restore();
    g.beginPath();
    for (let i = 0; i <= steps; i++) {
      const [px, py] = at(i);
      if (i === 0) g.moveTo(px, py);
      else g.lineTo(px, py);
    }
  }
  g.strokeStyle = stroke;
  g.lineWidth = options.width ?? 1.6;
  g.lineJoin = "round";
  g.stroke();
}

/** A small caption in a corner of a display. */
export function caption(
  g: CanvasRenderingContext2D,
  text: string,
  x: number,
  y: number,
  p: Palette,
  align: CanvasTextAlign = "left",
): void {
  g.font = "500 9px Inter, system-ui, sans-serif";
  g.fillStyle = p.text;
  g.textAlign = align;
  g.textBaseline = "top";
  g.fillText(text, x, y);
}

/** Position 0..1 of a frequency on the displays' logarithmic axis. */
export function frequencyPosition(hz: number, low = 20, high = 20000): number {
  return Math.log(Math.max(low, hz) / low) / Math.log(high / low);
}

export function frequencyAt(position: number, low = 20, high = 20000): number {
  return low * Math.pow(high / low, position);
}

export const clamp01 = (x: number) => Math.min(1, Math.max(0, x));
