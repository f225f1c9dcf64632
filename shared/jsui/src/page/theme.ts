/** The page's theme: the one saved with the instance, else dark. */
import { signal } from "@preact/signals";
import { reportFailure } from "../bridge/backend";
import { rememberTheme, savedTheme, type ThemeName } from "../bridge/face";

export const theme = signal<ThemeName>(savedTheme() ?? "dark");

export function applyTheme(): void {
  document.documentElement.dataset.theme = theme.value;
}

export function setTheme(next: ThemeName): void {
  theme.value = next;
  applyTheme();
  rememberTheme(next).catch(reportFailure);
}
