#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace qel::plugin
{
/** What the user did with the host notices, shared by the family in "Notices.json". */
struct NoticesRecord
{
    juce::StringArray dismissed;                // never to be shown again, in the order first recorded
    juce::var shown{new juce::DynamicObject()}; // identifier -> when last shown, as ISO 8601 text
};

/** What the notice decision is handed, so that tests can stand in for the host, the window and the clock. */
struct NoticeSettings
{
    juce::File file;                  // Notices.json; the empty File when there is no folder
    std::function<bool()> hostIsLive; // the host is Ableton Live of any version
    std::function<bool (juce::Component& editor)> scalesWindow;
    std::function<juce::Time()> clock;

    /** The maker's Notices.json, the framework's host detection, the window's real state and the system clock. */
    static NoticeSettings standard();
};

/** "Notices.json" in the maker's folder; the empty File when the system gives no such folder. */
[[nodiscard]] juce::File noticesFile();

/** The record in the file; empty when the file is missing, unreadable or not an object. */
[[nodiscard]] NoticesRecord readNotices (const juce::File& file);
/** Rewrites the whole file; fails, leaving the old file, when there is no folder or a step fails. */
juce::Result writeNotices (const juce::File& file, const NoticesRecord& record);

/** True when the system stretches the editor's window because it is DPI-unaware on a scaled monitor. */
[[nodiscard]] bool hostScalesWindow (juce::Component& editor);

/** The identifier of the notice that applies now, or the empty text. */
[[nodiscard]] juce::String applicableNotice (juce::Component* editor, const NoticeSettings& settings);
/** The identifier in the first argument when it is the notice that applies now, else the empty text. */
[[nodiscard]] juce::String noticeFromArgs (const juce::Array<juce::var>& args, juce::Component* editor,
                                           const NoticeSettings& settings);

// The natives, each answering with its result.
juce::var hostNoticeStatus (juce::Component* editor, const NoticeSettings& settings);
juce::var hostNoticeShown (const juce::Array<juce::var>& args, juce::Component* editor, const NoticeSettings& settings);
juce::var hostNoticeDismiss (const juce::Array<juce::var>& args, juce::Component* editor,
                             const NoticeSettings& settings);

/** Adds hostNoticeStatus, hostNoticeShown and hostNoticeDismiss; each holds a safe pointer to the editor. */
[[nodiscard]] juce::WebBrowserComponent::Options
hostNoticeBridge (juce::Component& editor, juce::WebBrowserComponent::Options options,
                  NoticeSettings settings = NoticeSettings::standard());
} // namespace qel::plugin
