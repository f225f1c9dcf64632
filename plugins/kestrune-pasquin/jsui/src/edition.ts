/** What this edition of the page offers: the free edition builds the same sources with the edition switch. */
declare const __FREE_EDITION__: boolean;

export const freeEdition = __FREE_EDITION__;

export const edition = {
  product: freeEdition ? "Kestrune Pasquin Free" : "Kestrune Pasquin",
  /** Eight patterns and the chain; the free edition plays and edits the first pattern only. */
  patterns: !freeEdition,
  mutation: !freeEdition,
  historyRecall: !freeEdition,
  lanePalette: !freeEdition,
  midiExport: !freeEdition,
  /** The rows of the style table on offer, by the style parameter's index. */
  styles: freeEdition ? [0, 4] : [0, 1, 2, 3, 4, 5],
};
