/** The page menu: theme, version, updates and the maker's links. */
import { serviceStatus, service, type SiteLink } from "../bridge/service";
import { theme, setTheme } from "../page/theme";
import { showError } from "./errors";
import { Popup } from "./Popup";

function updateText(): string {
  const u = serviceStatus.value.updates;
  if (!u.enabled) return "Update checks are not available.";
  if (u.checking) return "Checking for updates…";
  if (u.available) return `Version ${u.latest} is available.`;
  if (!u.reached) return "Could not reach the update service.";
  if (u.checked) return `Up to date (checked ${u.checked.slice(0, 10)}).`;
  return "Not checked yet.";
}

const links: [SiteLink, string][] = [
  ["site", "Website"],
  ["changelog", "What’s new"],
  ["download", "Downloads"],
  ["contact", "Contact"],
  ["privacy", "Privacy"],
];

export function Menu({ product, onClose }: { product: string; onClose: () => void }) {
  const status = serviceStatus.value;
  const u = status.updates;
  const attempt = (action: () => Promise<void>) => action().catch(showError);
  return (
    <Popup title="Menu" onClose={onClose}>
      <div class="menu">
        <div class="menu-section">
          <div class="menu-title">Theme</div>
          <div class="segmented" role="radiogroup" aria-label="Theme">
            {(["dark", "light"] as const).map((t) => (
              <button
                type="button"
                role="radio"
                aria-checked={theme.value === t}
                class={theme.value === t ? "is-on" : ""}
                onClick={() => setTheme(t)}
              >
                {t === "dark" ? "Dark" : "Light"}
              </button>
            ))}
          </div>
        </div>
        <div class="menu-section">
          <div class="menu-title">
            {product} {status.version && <span class="figure">{status.version}</span>}
          </div>
          <p class="menu-text" role="status">
            {updateText()}
          </p>
          <button
            type="button"
            class={`toggle${u.automatic ? " is-on" : ""}`}
            role="switch"
            aria-checked={u.automatic}
            disabled={!service.available()}
            onClick={() => attempt(() => service.setAutomatic(!u.automatic))}
          >
            <span class="toggle-led" aria-hidden="true" />
            Check daily
          </button>
          <div class="dialog-buttons">
            {u.available && (
              <button
                type="button"
                class="button button--accent"
                onClick={() => attempt(() => service.open("download"))}
              >
                Download
              </button>
            )}
            <button
              type="button"
              class="button"
              disabled={!service.available() || u.checking}
              onClick={() => attempt(service.check)}
            >
              Check now
            </button>
          </div>
        </div>
        {service.canOpen() && (
          <div class="menu-section menu-links">
            {links.map(([key, text]) => (
              <button type="button" class="link" onClick={() => attempt(() => service.open(key))}>
                {text}
              </button>
            ))}
          </div>
        )}
      </div>
    </Popup>
  );
}
