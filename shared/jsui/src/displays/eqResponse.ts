/** The magnitude of one EQ band for the picture: the usual second-order designs, cascaded for the steep cuts. */

const sampleRate = 48000;

interface Coefficients {
  b0: number;
  b1: number;
  b2: number;
  a0: number;
  a1: number;
  a2: number;
}

function design(
  kind: "lp" | "hp" | "shelfLow" | "shelfHigh" | "peak" | "notch",
  hz: number,
  q: number,
  db: number,
) {
  const w0 = (2 * Math.PI * Math.min(hz, sampleRate * 0.49)) / sampleRate;
  const cos = Math.cos(w0);
  const alpha = Math.sin(w0) / (2 * Math.max(0.05, q));
  const a = Math.pow(10, db / 40);
  switch (kind) {
    case "lp":
      return {
        b0: (1 - cos) / 2,
        b1: 1 - cos,
        b2: (1 - cos) / 2,
        a0: 1 + alpha,
        a1: -2 * cos,
        a2: 1 - alpha,
      };
    case "hp":
      return {
        b0: (1 + cos) / 2,
        b1: -(1 + cos),
        b2: (1 + cos) / 2,
        a0: 1 + alpha,
        a1: -2 * cos,
        a2: 1 - alpha,
      };
    case "notch":
      return { b0: 1, b1: -2 * cos, b2: 1, a0: 1 + alpha, a1: -2 * cos, a2: 1 - alpha };
    case "peak":
      return {
        b0: 1 + alpha * a,
        b1: -2 * cos,
        b2: 1 - alpha * a,
        a0: 1 + alpha / a,
        a1: -2 * cos,
        a2: 1 - alpha / a,
      };
    case "shelfLow": {
      const s = 2 * Math.sqrt(a) * alpha;
      return {
        b0: a * (a + 1 - (a - 1) * cos + s),
        b1: 2 * a * (a - 1 - (a + 1) * cos),
        b2: a * (a + 1 - (a - 1) * cos - s),
        a0: a + 1 + (a - 1) * cos + s,
        a1: -2 * (a - 1 + (a + 1) * cos),
        a2: a + 1 + (a - 1) * cos - s,
      };
    }
    case "shelfHigh": {
      const s = 2 * Math.sqrt(a) * alpha;
      return {
        b0: a * (a + 1 + (a - 1) * cos + s),
        b1: -2 * a * (a - 1 + (a + 1) * cos),
        b2: a * (a + 1 + (a - 1) * cos - s),
        a0: a + 1 - (a - 1) * cos + s,
        a1: 2 * (a - 1 - (a + 1) * cos),
        a2: a + 1 - (a - 1) * cos - s,
      };
    }
  }
}

function magnitudeDb(c: Coefficients, hz: number): number {
  const w = (2 * Math.PI * hz) / sampleRate;
  const re = (x0: number, x1: number, x2: number) => x0 + x1 * Math.cos(w) + x2 * Math.cos(2 * w);
  const im = (x1: number, x2: number) => -(x1 * Math.sin(w) + x2 * Math.sin(2 * w));
  const num = Math.hypot(re(c.b0, c.b1, c.b2), im(c.b1, c.b2));
  const den = Math.hypot(re(c.a0, c.a1, c.a2), im(c.a1, c.a2));
  return 20 * Math.log10(Math.max(1e-9, num / den));
}

/** Band types in the plug-in's order: Low Cut 48, Low Cut 12, Low Shelf, Bell, Notch, High Shelf, High Cut 12,
 * High Cut 48. The 48 dB cuts are drawn as four Butterworth-like sections. */
export function bandResponseDb(type: number, hz: number, gainDb: number, q: number, at: number): number {
  switch (Math.min(7, Math.max(0, Math.trunc(type)))) {
    case 0:
      return 4 * magnitudeDb(design("hp", hz, 0.71, 0), at);
    case 1:
      return magnitudeDb(design("hp", hz, q, 0), at);
    case 2:
      return magnitudeDb(design("shelfLow", hz, q, gainDb), at);
    case 3:
      return magnitudeDb(design("peak", hz, q, gainDb), at);
    case 4:
      return magnitudeDb(design("notch", hz, q, 0), at);
    case 5:
      return magnitudeDb(design("shelfHigh", hz, q, gainDb), at);
    case 6:
      return magnitudeDb(design("lp", hz, q, 0), at);
    default:
      return 4 * magnitudeDb(design("lp", hz, 0.71, 0), at);
  }
}
