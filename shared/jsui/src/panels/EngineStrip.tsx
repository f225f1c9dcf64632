/** One module's strip: its engine selector, the engine's panel, the band split and mix, tone, level. */
import type { ComponentChildren, FunctionComponent } from "preact";
import { useMemo } from "preact/hooks";
import { choice, slider } from "../bridge/relays";
import { EngineSelector } from "../controls/Choice";
import { Knob } from "../controls/Knob";
import { BandSplit } from "./BandSplit";

export interface EnginePanelProps {
  /** The module's identifier prefix: empty in a single effect, "mod." and the like in the multi-effect. */
  module: string;
}

export interface EngineDef {
  /** The engine's identifier prefix, with its full stop. */
  prefix: string;
  Panel: FunctionComponent<EnginePanelProps>;
}

/** The size of an engine panel's picture, in CSS pixels. */
export const pictureWidth = 190;
export const pictureHeight = 76;

/** Reads plain parameter values of this module for a picture. */
export function usePlain(module: string, ids: string[]) {
  return useMemo(() => Object.fromEntries(ids.map((id) => [id, slider(`${module}${id}`)])), [module]);
}

export interface EngineStripProps extends EnginePanelProps {
  engines: EngineDef[];
  columns: number;
  /** The band split also shows the live spectrum. */
  spectrum?: boolean;
}

export function EngineStrip({ module, engines, columns, spectrum = false }: EngineStripProps) {
  const engine = useMemo(() => choice(`${module}engine`), [module]);
  const current = engines[Math.min(engines.length - 1, engine.index.value)] ?? engines[0];
  if (!current) return null;
  const { Panel } = current;
  return (
    <>
      <EngineSelector id={`${module}engine`} columns={columns} />
      <section class="engine" aria-label="Engine controls" key={current.prefix}>
        <Panel module={module} />
      </section>
      <BandSplit key={`band-${current.prefix}`} prefix={`${module}${current.prefix}`} spectrum={spectrum} />
      <MainControls module={module} />
    </>
  );
}

export function MainControls({ module }: EnginePanelProps) {
  return (
    <section class="main-controls" aria-label="Output">
      <Knob id={`${module}mix`} label="Mix" size="l" tooltip="Dry to wet" />
      <Knob id={`${module}tone`} label="Tone" size="m" bipolar tooltip="Darker to brighter" />
      <Knob id={`${module}level`} label="Level" size="m" bipolar tooltip="Output level" />
    </section>
  );
}

/** The grid of an engine's controls: three columns, rows as they come. */
export function Controls({ children }: { children: ComponentChildren }) {
  return <div class="controls">{children}</div>;
}

/** A cell that spans the whole row, for switches and choices. */
export function Row({ children }: { children: ComponentChildren }) {
  return <div class="controls-row">{children}</div>;
}
