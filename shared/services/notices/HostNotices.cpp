/*
 * Decides whether the editor's page should show a notice about the host stretching the window, and
 * records when it was shown or dismissed. hostNoticeStatus only reads; the page reports back
 * through hostNoticeShown and hostNoticeDismiss, which check the identifier with noticeFromArgs
 * and then read, change and rewrite the file. The record is read from the file on each call, so
 * the file is what the three natives share.
 */
#include "HostNotices.h"

#include "shared/services/platform/Platform.h"
#include "shared/services/state/ApplicationFiles.h"
#include "shared/services/state/SafeParsing.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::plugin
{
namespace
{
    // Both the name sent to the page and the key stored in the file: after a change here,
    // dismissals already recorded would no longer match.
    const juce::String liveAutoScale = "liveAutoScale";

    juce::var notices (const juce::String& identifier)
    {
        auto* answer = new juce::DynamicObject();
        answer->setProperty ("notice", identifier);
        return juce::var (answer);
    }

    juce::String firstArgument (const juce::Array<juce::var>& args)
    {
        return args.isEmpty() ? juce::String() : args.getFirst().toString();
    }
} // namespace

NoticeSettings NoticeSettings::standard()
{
    return {noticesFile(), [] { return juce::PluginHostType().isAbletonLive(); },
            [] (juce::Component& editor) { return hostScalesWindow (editor); },
            [] { return juce::Time::getCurrentTime(); }};
}

juce::File noticesFile()
{
    const auto folder = makerFolder();
    // Tested first so that a missing folder stays the empty File instead of turning into a path
    // made from the name alone.
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Notices.json");
}

NoticesRecord readNotices (const juce::File& file)
{
    NoticesRecord record;
    // The size is tested before loading, so an oversized file is not pulled into memory. A file
    // refused here or below counts as empty, and the next write replaces it whole.
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxParsedBytes))
        return record;
    const auto json = parseJsonSafely (file.loadFileAsString());
    if (json.getDynamicObject() == nullptr)
        return record;

    if (const auto* dismissed = json["dismissed"].getArray())
        for (const auto& entry : *dismissed)
            if (entry.isString())
                record.dismissed.addIfNotAlreadyThere (entry.toString());

    if (const auto* shown = json["shown"].getDynamicObject())
        for (const auto& entry : shown->getProperties())
            if (entry.value.isString())
                record.shown.getDynamicObject()->setProperty (entry.name, entry.value);
    return record;
}

juce::Result writeNotices (const juce::File& file, const NoticesRecord& record)
{
    juce::Array<juce::var> dismissed;
    for (const auto& identifier : record.dismissed)
        dismissed.add (identifier);

    auto* root = new juce::DynamicObject();
    root->setProperty ("dismissed", dismissed);
    root->setProperty ("shown", record.shown.getDynamicObject() != nullptr ? record.shown
                                                                           : juce::var (new juce::DynamicObject()));
    return writeWholeFile (file, juce::JSON::toString (juce::var (root)));
}

bool hostScalesWindow (juce::Component& editor)
{
    // An editor that is not on the desktop yet has no peer, so no notice applies until its window
    // exists.
    auto* peer = editor.getPeer();
    return peer != nullptr && platform::windowIsStretchedBySystem (peer->getNativeHandle());
}

juce::String applicableNotice (juce::Component* editor, const NoticeSettings& settings)
{
    if (editor == nullptr || ! settings.hostIsLive() || ! settings.scalesWindow (*editor))
        return {};
    return liveAutoScale;
}

juce::String noticeFromArgs (const juce::Array<juce::var>& args, juce::Component* editor,
                             const NoticeSettings& settings)
{
    const auto identifier = firstArgument (args);
    // Only the identifier that applies at this moment gets through, which keeps other text from
    // the page out of the file. Testing for empty first spares the host and window queries.
    if (identifier.isEmpty() || applicableNotice (editor, settings) != identifier)
        return {};
    return identifier;
}

juce::var hostNoticeStatus (juce::Component* editor, const NoticeSettings& settings)
{
    const auto identifier = applicableNotice (editor, settings);
    if (identifier.isEmpty())
        return notices ({});

    const auto record = readNotices (settings.file);
    if (record.dismissed.contains (identifier))
        return notices ({});

    // A missing entry gives empty text and so 0; text that does not parse as a date also gives 0,
    // which counts as never shown below.
    const auto shownText = record.shown[juce::Identifier (identifier)].toString();
    const auto lastShownMs = shownText.isEmpty() ? 0 : juce::Time::fromISO8601 (shownText).toMilliseconds();
    const auto nowMs = settings.clock().toMilliseconds();
    constexpr double secondsPerDay = 86400.0;
    // Due when never shown, when the clock now stands before the last showing (else a clock set
    // back would silence the notice until it caught up), or after a full day: 86,340 s after a
    // showing it stays quiet, at 86,400 s it is due.
    const bool due =
        lastShownMs < 1 || nowMs < lastShownMs || static_cast<double> (nowMs - lastShownMs) * 0.001 >= secondsPerDay;
    return notices (due ? identifier : juce::String());
}

juce::var hostNoticeShown (const juce::Array<juce::var>& args, juce::Component* editor, const NoticeSettings& settings)
{
    const auto identifier = noticeFromArgs (args, editor, settings);
    if (identifier.isNotEmpty())
    {
        // Read again just before writing, so that entries other instances have added in the
        // meantime are carried over.
        auto record = readNotices (settings.file);
        record.shown.getDynamicObject()->setProperty (identifier, settings.clock().toISO8601 (true));
        writeNotices (settings.file, record); // a showing that is not recorded lets the notice come back
    }
    return true;
}

juce::var hostNoticeDismiss (const juce::Array<juce::var>& args, juce::Component* editor,
                             const NoticeSettings& settings)
{
    const auto identifier = noticeFromArgs (args, editor, settings);
    if (identifier.isNotEmpty())
    {
        auto record = readNotices (settings.file);
        if (! record.dismissed.contains (identifier))
        {
            record.dismissed.add (identifier);
            writeNotices (settings.file, record);
        }
    }
    return true;
}

juce::WebBrowserComponent::Options
hostNoticeBridge (juce::Component& editor, juce::WebBrowserComponent::Options options, NoticeSettings settings)
{
    using Arguments = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    // A native may be called after the editor is gone. The pointer then gives null,
    // applicableNotice answers with empty text, and so the status names no notice and the other
    // two write nothing.
    const juce::Component::SafePointer<juce::Component> safe (&editor);

    return std::move (options)
        .withNativeFunction ("hostNoticeStatus", [safe, settings] (Arguments, Completion done)
                             { done (hostNoticeStatus (safe.getComponent(), settings)); })
        .withNativeFunction ("hostNoticeShown", [safe, settings] (Arguments args, Completion done)
                             { done (hostNoticeShown (args, safe.getComponent(), settings)); })
        .withNativeFunction ("hostNoticeDismiss", [safe, settings] (Arguments args, Completion done)
                             { done (hostNoticeDismiss (args, safe.getComponent(), settings)); });
}
} // namespace qel::plugin
