/** The kit's icons, drawn on a 16-unit grid in the current text colour. */
import type { JSX } from "preact";

type IconProps = { size?: number };

function icon(paths: JSX.Element) {
  return ({ size = 14 }: IconProps) => (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      stroke-width="1.6"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {paths}
    </svg>
  );
}

export const PowerIcon = icon(
  <>
    <path d="M8 2.2v5.4" />
    <path d="M4.6 4.4a5 5 0 1 0 6.8 0" />
  </>,
);
export const PlayIcon = icon(<path d="M5 3.2v9.6L12.6 8 5 3.2Z" />);
export const UndoIcon = icon(<path d="M5.5 6.5H10a3 3 0 0 1 0 6H7M5.5 6.5 8 4M5.5 6.5 8 9" />);
export const RedoIcon = icon(<path d="M10.5 6.5H6a3 3 0 0 0 0 6h3M10.5 6.5 8 4M10.5 6.5 8 9" />);
export const LockIcon = icon(
  <>
    <rect x="3.5" y="7" width="9" height="6.5" rx="1.4" />
    <path d="M5.5 7V5.2a2.5 2.5 0 0 1 5 0V7" />
  </>,
);
export const EyeIcon = icon(
  <>
    <path d="M1.8 8s2.4-4.3 6.2-4.3S14.2 8 14.2 8s-2.4 4.3-6.2 4.3S1.8 8 1.8 8Z" />
    <circle cx="8" cy="8" r="1.8" />
  </>,
);
export const GripIcon = icon(
  <path d="M6 4h.01M10 4h.01M6 8h.01M10 8h.01M6 12h.01M10 12h.01" stroke-width="2.2" />,
);
export const LinkIcon = icon(
  <path d="M6.8 9.2a2.6 2.6 0 0 0 3.7 0l2-2a2.6 2.6 0 0 0-3.7-3.7l-.8.8M9.2 6.8a2.6 2.6 0 0 0-3.7 0l-2 2a2.6 2.6 0 0 0 3.7 3.7l.8-.8" />,
);
export const MidiIcon = icon(
  <>
    <circle cx="8" cy="8" r="5.8" />
    <path d="M5 8h.01M11 8h.01M6 5.4h.01M10 5.4h.01M8 4.6h.01" stroke-width="2" />
  </>,
);
export const PaletteIcon = icon(
  <>
    <path d="M8 2.3a5.7 5.7 0 1 0 0 11.4c1 0 1.3-.7 1-1.4-.4-.9.1-1.8 1.1-1.8h1.4a2.2 2.2 0 0 0 2.2-2.2A6 6 0 0 0 8 2.3Z" />
    <path d="M5.2 7.2h.01M7.4 5h.01M10.4 5.6h.01" stroke-width="2" />
  </>,
);
export const PlusIcon = icon(<path d="M8 3.5v9M3.5 8h9" />);
export const MinusIcon = icon(<path d="M3.5 8h9" />);
export const PreviousIcon = icon(<path d="M10 3.5 5.5 8l4.5 4.5" />);
export const NextIcon = icon(<path d="M6 3.5 10.5 8 6 12.5" />);
export const CaretIcon = icon(<path d="M4.5 6.5 8 10l3.5-3.5" />);
export const SaveIcon = icon(
  <>
    <path d="M3 2.8h8.2L13.2 5v8.2H2.8V2.8Z" />
    <path d="M5.2 2.8v3.4h5V2.8M5 13.2V9.6h6v3.6" />
  </>,
);
export const DiceIcon = icon(
  <>
    <rect x="2.6" y="2.6" width="10.8" height="10.8" rx="2.4" />
    <circle cx="5.8" cy="5.8" r=".4" fill="currentColor" />
    <circle cx="10.2" cy="10.2" r=".4" fill="currentColor" />
    <circle cx="8" cy="8" r=".4" fill="currentColor" />
    <circle cx="10.2" cy="5.8" r=".4" fill="currentColor" />
    <circle cx="5.8" cy="10.2" r=".4" fill="currentColor" />
  </>,
);
export const MutateIcon = icon(
  <>
    <path d="M2.5 10.5c1.5 0 2-5 3.5-5s2 5 3.5 5 2-5 3.5-5" />
    <path d="M8 1.8v1.4M8 12.8v1.4" />
  </>,
);
export const TrashIcon = icon(<path d="M3 4.5h10M6.3 4.5V3h3.4v1.5M4.5 4.5l.6 8.5h5.8l.6-8.5" />);
export const MenuIcon = icon(
  <>
    <path d="M3 4.5h10M3 8h10M3 11.5h10" />
  </>,
);
export const CloseIcon = icon(<path d="M4 4l8 8M12 4l-8 8" />);
export const CheckIcon = icon(<path d="M3.5 8.5 6.5 11.5 12.5 4.5" />);
export const ArrowUpIcon = icon(<path d="M8 13V3.5M4 7.5l4-4 4 4" />);
export const WarningIcon = icon(
  <>
    <path d="M8 2.5 14 13H2L8 2.5Z" />
    <path d="M8 6.5v3M8 11.3v.1" />
  </>,
);

/** The family's mark: three nested arcs, like a dial's travel. */
export const MarkIcon = ({ size = 14 }: IconProps) => (
  <svg width={size} height={size} viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke-linecap="round">
    <path d="M3.1 12.1A6.2 6.2 0 1 1 12.9 12.1" stroke="currentColor" stroke-width="1.7" />
    <path d="M8 8 11.1 4.9" stroke="var(--accent)" stroke-width="2" />
    <circle cx="8" cy="8" r="1.5" fill="var(--accent)" />
  </svg>
);
