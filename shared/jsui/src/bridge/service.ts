/** The update service and the maker's links. */
import { signal } from "@preact/signals";
import { callNative, initialisationData, nativeExists, onEvent } from "./backend";

export interface UpdateState {
  enabled: boolean;
  automatic: boolean;
  checking: boolean;
  reached: boolean;
  checked: string;
  latest: string;
  available: boolean;
  announce: boolean;
}

export interface ServiceStatus {
  product: string;
  version: string;
  updates: UpdateState;
}

const noUpdates: UpdateState = {
  enabled: false,
  automatic: false,
  checking: false,
  reached: true,
  checked: "",
  latest: "",
  available: false,
  announce: false,
};

function readStatus(x: unknown): ServiceStatus | null {
  if (!x || typeof x !== "object") return null;
  const a = x as Record<string, unknown>;
  const u = (a.updates && typeof a.updates === "object" ? a.updates : {}) as Record<string, unknown>;
  const flag = (k: string, fallback: boolean) => (typeof u[k] === "boolean" ? (u[k] as boolean) : fallback);
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  return {
    product: text(a.product),
    version: text(a.version),
    updates: {
      enabled: flag("enabled", false),
      automatic: flag("automatic", false),
      checking: flag("checking", false),
      reached: flag("reached", true),
      checked: text(u.checked),
      latest: text(u.latest),
      available: flag("available", false),
      announce: flag("announce", false),
    },
  };
}

export const serviceStatus = signal<ServiceStatus>(
  readStatus(initialisationData("serviceStatus")[0]) ?? { product: "", version: "", updates: noUpdates },
);

async function take(name: string, ...args: unknown[]): Promise<void> {
  const status = readStatus(await callNative(name, ...args));
  if (status) serviceStatus.value = status;
}

export type SiteLink = "download" | "contact" | "privacy" | "site" | "changelog";

export const service = {
  available: () => nativeExists("updateCheck"),
  check: () => take("updateCheck"),
  setAutomatic: (on: boolean) => take("updateSetAutomatic", on),
  announced: (version: string) => take("updateAnnounced", version),
  open: (link: SiteLink) => callNative("serviceOpen", link).then(() => undefined),
  canOpen: () => nativeExists("serviceOpen"),
};

onEvent("serviceChanged", (payload) => {
  const status = readStatus(payload);
  if (status) serviceStatus.value = status;
});
