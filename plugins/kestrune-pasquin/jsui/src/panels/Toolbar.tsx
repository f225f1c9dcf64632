/** Above the lanes: the eight patterns and the chain, undo and redo, and the history to recall from. */
import { computed, useSignal } from "@preact/signals";
import { useMemo } from "preact/hooks";
import { reportFailure } from "@kestrune/jsui/bridge/backend";
import { choice, slider, toggle } from "@kestrune/jsui/bridge/relays";
import { Popup } from "@kestrune/jsui/chrome/Popup";
import { NumberStepper } from "@kestrune/jsui/controls/NumberStepper";
import { Toggle } from "@kestrune/jsui/controls/Toggle";
import { RedoIcon, UndoIcon } from "@kestrune/jsui/icons/icons";
import { edition } from "../edition";
import { laneColours } from "../settings/palettes";
import { act, history, position, redoCount, undoCount, type HistoryEntry } from "../song/store";

/** The pattern that plays, -1 while nothing does: the buttons follow it, not every step. */
const playingPattern = computed(() => (position.value.playing ? position.value.pattern : -1));

function Patterns() {
  const relay = useMemo(() => choice("pattern"), []);
  const chain = useMemo(() => toggle("chain"), []);
  const current = relay.index.value;
  const playing = playingPattern.value;
  const chainEnd = useMemo(() => slider("chainEnd"), []);
  const chained = chain.value.value ? Math.round(chainEnd.plain.value) : 0;
  return (
    <div class="patterns" role="radiogroup" aria-label="Pattern" data-parameter-index={relay.parameterIndex}>
      {Array.from({ length: 8 }, (_, i) => (
        <button
          type="button"
          role="radio"
          aria-checked={i === current}
          class={`pattern-button${i === current ? " is-on" : ""}${playing === i ? " is-playing" : ""}${i < chained ? " in-chain" : ""}`}
          title={`Edit and play pattern ${i + 1}`}
          onClick={() => relay.set(i)}
        >
          {i + 1}
        </button>
      ))}
      <span class="patterns-gap" />
      <Toggle
        id="chain"
        label="Chain"
        tooltip="Play the patterns one after the other, from 1 to the chain's end"
      />
      <NumberStepper
        id="chainEnd"
        label="to"
        tooltip="The last pattern of the chain"
        idle={!chain.value.value}
      />
    </div>
  );
}

/** A history entry's notes as a small picture. */
function Thumbnail({ entry, width, height }: { entry: HistoryEntry; width: number; height: number }) {
  const steps = Math.max(1, entry.on.length);
  const top = Math.max(1, ...entry.degree.filter((_, i) => entry.on[i]));
  const w = width / steps;
  return (
    <svg width={width} height={height} aria-hidden="true">
      {entry.on.map((on, i) =>
        on ? (
          <rect
            x={i * w + 0.5}
            y={(1 - (entry.degree[i] ?? 0) / top) * (height - 4) + 0.5}
            width={Math.max(1, w - 1)}
            height={3}
            rx={1}
            fill={laneColours()[0]}
          />
        ) : null,
      )}
    </svg>
  );
}

function recall(entry: HistoryEntry) {
  act("recall", entry.id).catch(reportFailure);
}

function EntryButton({ entry, width, height }: { entry: HistoryEntry; width: number; height: number }) {
  return (
    <button
      type="button"
      class="history-entry"
      title={`${entry.label}, pattern ${entry.slot + 1}: click to bring it back into this pattern`}
      aria-label={`Recall ${entry.label} from pattern ${entry.slot + 1}`}
      onClick={() => recall(entry)}
    >
      <Thumbnail entry={entry} width={width} height={height} />
      <span class="history-label">{entry.label}</span>
    </button>
  );
}

const stripEntries = 5;

function History() {
  const all = useSignal(false);
  const entries = history.value;
  const newest = entries.slice(-stripEntries).reverse();
  return (
    <div class="history" aria-label="History">
      <span class="history-title">History</span>
      {newest.length === 0 && <span class="history-empty">Dice or mutate to fill it</span>}
      {newest.map((e) => (
        <EntryButton entry={e} width={44} height={14} />
      ))}
      {entries.length > stripEntries && (
        <button type="button" class="button history-more" onClick={() => (all.value = true)}>
          All {entries.length}
        </button>
      )}
      {all.value && (
        <Popup title="History" size="wide" onClose={() => (all.value = false)}>
          <p class="dialog-text">
            Each picture is a pattern as a dice or mutation left it, or as it was just before. Click one to
            bring it back into the pattern you edit.
          </p>
          <div class="history-grid">
            {[...entries].reverse().map((e) => (
              <EntryButton entry={e} width={88} height={26} />
            ))}
          </div>
        </Popup>
      )}
    </div>
  );
}

/** What held keys do to the line now: a transposition, or the gate held open. */
const keysState = computed(() => {
  const { keys, held } = position.value;
  if (held <= 0) return "";
  const shift = keys === 0 ? "" : ` ${keys > 0 ? "+" : "−"}${Math.abs(keys)} st`;
  return `${held} ${held === 1 ? "key" : "keys"} held${shift}`;
});

function KeysState() {
  const text = keysState.value;
  return text ? (
    <span class="keys-state" role="status" title="Keys held on your keyboard">
      {text}
    </span>
  ) : null;
}

export function Toolbar() {
  return (
    <div class="toolbar">
      {edition.patterns && <Patterns />}
      <div class="undo-redo">
        <button
          type="button"
          class="icon-button"
          aria-label="Undo"
          title={`Undo (${undoCount.value})`}
          disabled={undoCount.value === 0}
          onClick={() => act("undo").catch(reportFailure)}
        >
          <UndoIcon size={15} />
        </button>
        <button
          type="button"
          class="icon-button"
          aria-label="Redo"
          title={`Redo (${redoCount.value})`}
          disabled={redoCount.value === 0}
          onClick={() => act("redo").catch(reportFailure)}
        >
          <RedoIcon size={15} />
        </button>
      </div>
      {edition.historyRecall && <History />}
      <KeysState />
    </div>
  );
}
