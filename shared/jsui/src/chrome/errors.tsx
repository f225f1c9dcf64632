/** Failed calls, shown to the user one at a time. */
import { signal } from "@preact/signals";
import { NativeError } from "../bridge/backend";

const message = signal("");
let timer = 0;

export function showError(error: unknown): void {
  message.value =
    error instanceof NativeError
      ? error.message
      : `Something went wrong: ${String((error as Error)?.message ?? error)}`;
  window.clearTimeout(timer);
  timer = window.setTimeout(() => (message.value = ""), 6000);
}

export function ErrorToast() {
  if (!message.value) return null;
  return (
    <div class="toast" role="alert" onClick={() => (message.value = "")}>
      {message}
    </div>
  );
}
