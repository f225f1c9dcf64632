/** The chain's order as the plug-in numbers it: a mixed-radix index whose digits, of place values 6, 2, 1 and 1,
 * pick one after another from the units not yet placed. */

export type Unit = 0 | 1 | 2 | 3; // Glitchen, modulation, delay, reverb

const placeValues = [6, 2, 1, 1] as const;
const shortNames = ["Gln", "Mod", "Dly", "Rev"] as const;
export const orderCount = 24;

export function decodeChainOrder(index: number): Unit[] {
  let rest = Math.min(orderCount - 1, Math.max(0, Math.trunc(index) || 0));
  const remaining: Unit[] = [0, 1, 2, 3];
  return placeValues.map((place) => {
    const digit = Math.floor(rest / place);
    rest %= place;
    return remaining.splice(digit, 1)[0]!;
  });
}

export function encodeChainOrder(order: readonly Unit[]): number {
  const remaining: Unit[] = [0, 1, 2, 3];
  let index = 0;
  order.forEach((unit, p) => {
    const digit = remaining.indexOf(unit);
    index += digit * placeValues[p]!;
    remaining.splice(digit, 1);
  });
  return index;
}

export function chainOrderName(index: number): string {
  return decodeChainOrder(index)
    .map((unit) => shortNames[unit])
    .join("-");
}

/** The order after moving the unit at one slot to another, the others keeping their sequence. */
export function moveUnit(order: readonly Unit[], from: number, to: number): Unit[] {
  const next = [...order];
  const [unit] = next.splice(from, 1);
  if (unit !== undefined) next.splice(Math.min(next.length, Math.max(0, to)), 0, unit);
  return next;
}
