/** The LFO as the page knows it: the points and routes the plug-in last sent or the page last set, and its phase. */
import { signal } from "@preact/signals";
import { callNative, NativeError, onEvent, reportFailure } from "@kestrune/jsui/bridge/backend";
import { notify, type Listeners } from "./painter";
import { parsePoints, parseRoutes, pointsText, routesText, type LfoPoint, type LfoRoute } from "./lfoShape";

export const lfoPoints = signal<LfoPoint[]>([]);
export const lfoRoutes = signal<LfoRoute[]>([]);

/** The output phase of the plug-in's LFO, 0..1, and who to tell when it moves. */
export const lfoPhase = { value: 0, listeners: new Set() as Listeners };

let editing = false;

/** While the user drags a point, a text from the plug-in waits: the page's own edit is the newer one. */
export function setEditing(on: boolean): void {
  editing = on;
}

function takePoints(text: unknown): void {
  const points = parsePoints(String(text ?? ""));
  if (points.length > 0 && !editing) lfoPoints.value = points;
}

function takeRoutes(text: unknown): void {
  lfoRoutes.value = parseRoutes(String(text ?? "[]"));
}

/** Asks for the LFO data once and follows what the plug-in sends after a preset or a restored state. */
export function followLfo(): () => void {
  const stops = [
    onEvent("lfoBreakpoints", takePoints),
    onEvent("lfoRouting", takeRoutes),
    onEvent("lfoPhase", (phase) => {
      const next = Number(phase) || 0;
      if (next === lfoPhase.value) return; // a stopped LFO keeps its picture
      lfoPhase.value = next;
      notify(lfoPhase.listeners);
    }),
  ];
  callNative("lfoGetBreakpoints").then(takePoints).catch(reportFailure);
  callNative("lfoRoutingGet").then(takeRoutes).catch(reportFailure);
  return () => stops.forEach((stop) => stop());
}

/** The setters answer false for a text the plug-in could not use, and then keep what they had. */
function refusedIf(taken: unknown, message: string): void {
  if (taken === false) throw new NativeError(message);
}

let pointsFrame = 0;

/** Shows new points at once and hands them to the plug-in, at most once per frame while a drag goes on. */
export function setPoints(points: LfoPoint[]): void {
  lfoPoints.value = [...points].sort((a, b) => a.x - b.x);
  if (pointsFrame) return;
  pointsFrame = requestAnimationFrame(() => {
    pointsFrame = 0;
    callNative("lfoSetBreakpoints", pointsText(lfoPoints.peek()))
      .then((taken) => refusedIf(taken, "The plug-in could not take the LFO shape."))
      .catch(reportFailure);
  });
}

export function setRoutes(routes: LfoRoute[]): void {
  lfoRoutes.value = routes;
  callNative("lfoRoutingSet", routesText(routes))
    .then((taken) => refusedIf(taken, "The plug-in could not take the LFO routes."))
    .catch(reportFailure);
}

/** The amount of the route that moves a parameter (the first one counts); 0 when none does. */
export function routeAmount(routes: readonly LfoRoute[], paramId: string): number {
  return routes.find((r) => r.paramId === paramId)?.amount ?? 0;
}
