/** The update announcement and the host notice. */
import { useSignal } from "@preact/signals";
import { useEffect } from "preact/hooks";
import { hostNotice } from "../bridge/face";
import { service, serviceStatus } from "../bridge/service";
import { ArrowUpIcon, WarningIcon } from "../icons/icons";
import { showError } from "./errors";

export function UpdateAnnouncement() {
  const closed = useSignal("");
  const u = serviceStatus.value.updates;
  if (!u.announce || !u.latest || closed.value === u.latest) return null;
  const done = (download: boolean) => {
    closed.value = u.latest;
    service.announced(u.latest).catch(showError);
    if (download) service.open("download").catch(showError);
  };
  return (
    <div class="banner" role="status">
      <div class="banner-text">
        <ArrowUpIcon size={14} />
        <span>
          <strong>Version {u.latest}</strong> is ready to download.
        </span>
      </div>
      <div class="dialog-buttons">
        <button type="button" class="button" onClick={() => done(false)}>
          Later
        </button>
        <button type="button" class="button button--accent" onClick={() => done(true)}>
          Get it
        </button>
      </div>
    </div>
  );
}

const noticeTexts: Record<string, { title: string; text: string }> = {
  liveAutoScale: {
    title: "Blurred window?",
    text: "Your host stretches this window on a scaled display. Switch off its automatic scaling of plug-in windows, then open this window again.",
  },
};

export function HostNotice() {
  const notice = useSignal("");
  useEffect(() => {
    hostNotice
      .status()
      .then((n) => {
        if (!noticeTexts[n]) return;
        notice.value = n;
        requestAnimationFrame(() => hostNotice.shown(n).catch(showError));
      })
      .catch(showError);
  }, []);
  const content = noticeTexts[notice.value];
  if (!content) return null;
  return (
    <div class="notice" role="alertdialog" aria-label={content.title}>
      <div class="notice-title">
        <WarningIcon size={14} />
        {content.title}
      </div>
      <p class="dialog-text">{content.text}</p>
      <div class="dialog-buttons">
        <button
          type="button"
          class="button"
          onClick={() => {
            hostNotice.dismiss(notice.value).catch(showError);
            notice.value = "";
          }}
        >
          Don’t show again
        </button>
        <button type="button" class="button button--accent" onClick={() => (notice.value = "")}>
          OK
        </button>
      </div>
    </div>
  );
}
