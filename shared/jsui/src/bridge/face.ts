/** Theme, size and corner natives of the editor window. */
import { callNative, initialisationData, nativeExists } from "./backend";

export type ThemeName = "dark" | "light";

export function savedTheme(): ThemeName | null {
  const theme = initialisationData("faceTheme")[0];
  return theme === "dark" || theme === "light" ? theme : null;
}

export function rememberTheme(theme: ThemeName): Promise<unknown> {
  return nativeExists("rememberFaceTheme") ? callNative("rememberFaceTheme", theme) : Promise.resolve(true);
}

export function reportContentSize(width: number, height: number): Promise<unknown> {
  return nativeExists("reportContentSize")
    ? callNative("reportContentSize", width, height)
    : Promise.resolve(true);
}

export const corner = {
  available: () => ["cornerResizeStart", "cornerResizeDrag", "cornerResizeEnd"].every(nativeExists),
  start: () => callNative("cornerResizeStart"),
  drag: (dx: number, dy: number) => callNative("cornerResizeDrag", dx, dy),
  end: () => callNative("cornerResizeEnd"),
  inset: async () => {
    if (!nativeExists("cornerResizeInset")) return 0;
    const answer = await callNative("cornerResizeInset");
    return typeof answer === "number" && answer > 0 ? answer : 0;
  },
};

export const hostNotice = {
  status: async (): Promise<string> => {
    if (!nativeExists("hostNoticeStatus")) return "";
    const answer = (await callNative("hostNoticeStatus")) as { notice?: unknown } | null;
    return answer && typeof answer.notice === "string" ? answer.notice : "";
  },
  shown: (notice: string) => callNative("hostNoticeShown", notice),
  dismiss: (notice: string) => callNative("hostNoticeDismiss", notice),
};
