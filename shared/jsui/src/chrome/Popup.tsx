/** A dialog over the page: closes on Escape, on its close button and on a click beside it. */
import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { CloseIcon } from "../icons/icons";

export interface PopupProps {
  title: string;
  onClose: () => void;
  children: ComponentChildren;
  /** Where it sits: under the header, or centred. */
  place?: "top" | "centre";
  /** Its width: the strip's, or a wider one for the larger pages' dialogs. */
  size?: "narrow" | "wide";
}

export function Popup({ title, onClose, children, place = "top", size = "narrow" }: PopupProps) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    const first = ["input", "[aria-selected='true']", ".popup-body button"]
      .map((q) => box.current?.querySelector<HTMLElement>(q))
      .find((el) => el);
    first?.focus({ preventScroll: false });
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      previous?.focus?.({ preventScroll: true });
    };
  }, []);
  return (
    <div class={`veil veil--${place}`} onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        class={size === "wide" ? "popup popup--wide" : "popup"}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        ref={box}
      >
        <div class="popup-head">
          <span>{title}</span>
          <button type="button" class="icon-button" aria-label="Close" onClick={onClose}>
            <CloseIcon size={12} />
          </button>
        </div>
        <div class="popup-body">{children}</div>
      </div>
    </div>
  );
}
