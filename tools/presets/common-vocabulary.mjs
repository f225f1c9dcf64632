// What the products' preset vocabularies share: the tempo divisions by their texts, the EQ's band types and
// controls, and the framework's position of a value on a skewed range.

// prettier-ignore
export const divisions = [
  "1/32", "1/16T", "1/16", "1/16.", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2T", "1/2", "1/2.", "1/1", "1/1.",
];

export const eqTypes = [
  "Low Cut 48",
  "Low Cut 12",
  "Low Shelf",
  "Bell",
  "Notch",
  "High Shelf",
  "High Cut 12",
  "High Cut 48",
];

/** The EQ's choices, by identifier. */
export const eqChoices = { "eq.mode": ["Simple", "Advanced"], "eq.pos": ["Pre", "Post"] };
for (let band = 1; band <= 8; ++band) eqChoices[`eq.b${band}.type`] = eqTypes;

/** The EQ's continuous controls: [pattern, lowest, highest]. */
export const eqRanges = [
  [/^eq\.b\d\.freq$/, 20, 20000],
  [/^eq\.(low|mid|high|b\d\.gain)$/, -15, 15],
  [/^eq\.b\d\.q$/, 0.1, 18],
];

/** The framework's position of v on a range whose skew puts `centre` at the middle. */
export function skewedPosition(v, start, end, centre) {
  const skew = Math.log(0.5) / Math.log((centre - start) / (end - start));
  return Math.pow((v - start) / (end - start), skew);
}

/**
 * The number that parameter `id` stores for `value` as a source writes it, by a product's vocabulary:
 * `switches` (a pattern of the identifiers that are 0 or 1), `choices` (names by identifier), `ranges`
 * ([pattern, lowest, highest, ...] rows), `otherwise` (the range of every other number), `readText` (the
 * product's reading of a text that is not a choice's name) and `check` (its own test of a number within its
 * range, given that row). Whatever the parameter would not keep as written is refused.
 */
export function resolveWith(id, value, vocabulary) {
  const { switches, choices, ranges, otherwise, readText, check = () => {} } = vocabulary;
  if (typeof value === "string") {
    if (!(id in choices)) return readText(id, value);
    const index = choices[id].indexOf(value);
    if (index < 0) throw new Error(`${id}: "${value}" is not one of its choices`);
    return index;
  }
  if (typeof value !== "number" || !Number.isFinite(value))
    throw new Error(`${id}: ${value} is not a number`);
  if (switches.test(id)) {
    if (value !== 0 && value !== 1) throw new Error(`${id}: a switch is 0 or 1, not ${value}`);
    return value;
  }
  if (id in choices) {
    if (!Number.isInteger(value) || value < 0 || value >= choices[id].length)
      throw new Error(`${id}: ${value} is not a choice index`);
    return value;
  }
  const row = ranges.find(([pattern]) => pattern.test(id)) ?? [null, ...otherwise];
  if (value < row[1] || value > row[2]) throw new Error(`${id}: ${value} is outside ${row[1]}..${row[2]}`);
  check(id, value, row);
  return value;
}
