/** The LFO's drawn cycle and its routes as the page holds them, in the JSON forms the plug-in stores. */

export interface LfoPoint {
  x: number; // 0..1 in the cycle
  y: number; // -1..1
  curve: number; // bend of the segment that starts here, -1..1; above 0 starts slowly
  hold: boolean;
}

export interface LfoRoute {
  paramId: string;
  amount: number; // -1..1
}

export const maximumRoutes = 8;

/** The parameters the LFO can move, in the order the route picker lists them. */
export const routable = [
  "size",
  "density",
  "offset",
  "chance",
  "shape",
  "scatter",
  "reverse",
  "stereo",
  "stretch",
  "feedback",
  "mod",
  "bit",
  "plow",
  "puni",
  "phigh",
  "pmix",
  "filter",
  "reso",
  "drive",
  "dry",
  "grains",
];

const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));
const finite = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : Number(v) || 0);

/** The points of a breakpoint text, in range and in order; none when the text holds none. */
export function parsePoints(text: string): LfoPoint[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  const list = (parsed as { points?: unknown } | null)?.points;
  if (!Array.isArray(list)) return [];
  return list
    .filter((p): p is Record<string, unknown> => typeof p === "object" && p !== null && !Array.isArray(p))
    .map((p) => ({
      x: clamp(finite(p.x), 0, 1),
      y: clamp(finite(p.y), -1, 1),
      curve: clamp(finite(p.curve), -1, 1),
      hold: Boolean(p.hold),
    }))
    .sort((a, b) => a.x - b.x);
}

export function pointsText(points: readonly LfoPoint[]): string {
  return JSON.stringify({ version: 1, points });
}

/** The routes of a routing text; none when it is not a list. */
export function parseRoutes(text: string): LfoRoute[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed
    .filter((r): r is Record<string, unknown> => typeof r === "object" && r !== null && !Array.isArray(r))
    .map((r) => ({
      paramId: String(r.paramId ?? ""),
      amount: clamp("amount" in r ? finite(r.amount) : 2 * finite(r.depth), -1, 1),
    }))
    .filter((r) => r.paramId !== "");
}

export function routesText(routes: readonly LfoRoute[]): string {
  return JSON.stringify(routes);
}

/** One segment's value at t, with the plug-in's bend: the exponent grows with the curve's size. */
export function segmentValue(a: LfoPoint, b: LfoPoint, t: number): number {
  if (a.hold) return a.y;
  const span = b.x - a.x;
  let u = span <= 0 ? 0 : clamp((t - a.x) / span, 0, 1);
  if (a.curve !== 0) {
    const e = Math.abs(a.curve) * 4 + 1;
    u = a.curve > 0 ? Math.pow(u, e) : 1 - Math.pow(1 - u, e);
  }
  return a.y + (b.y - a.y) * u;
}

/** The cycle's value at a phase; the last point's segment wraps round to the first. */
export function valueAt(points: readonly LfoPoint[], phase: number): number {
  if (points.length === 0) return 0;
  if (points.length === 1) return points[0]!.y;
  const q = phase - Math.floor(phase);
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1]!;
    const b = points[i]!;
    if (a.x <= q && q <= b.x) return segmentValue(a, b, q);
  }
  const last = points[points.length - 1]!;
  const first = points[0]!;
  return segmentValue(last, { ...first, x: first.x + 1 }, q < first.x ? q + 1 : q);
}
