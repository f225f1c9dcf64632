/** The scale at which the page shows its design: the window's size over the design size. */
import { signal } from "@preact/signals";

export const stageScale = signal(1);
