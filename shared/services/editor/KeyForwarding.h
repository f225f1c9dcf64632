#pragma once

#include "shared/services/platform/Platform.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

namespace qel::plugin::webface
{
/** Runs the page in the family's browser set-up and hands the keys that the page does not use to the host,
    so that the host's shortcuts keep working while the page has the keyboard focus. Adds, in this order: the
    WebView2 back end, its options (the shared user-data folder, no status bar), the warm browser environment,
    the key-forwarding script and the "hostKey" listener bound to the editor. Every editor calls it first. */
[[nodiscard]] juce::WebBrowserComponent::Options passKeysToHost (juce::WebBrowserComponent::Options options,
                                                                 juce::Component& editor);

/** The script injected into every page: it emits "hostKey" for each key press that no text field took and no
    page handler cancelled, and for the release of each key whose press it emitted. */
[[nodiscard]] const char* keyForwardingScript() noexcept;

/** The key of a "hostKey" event: an object with an integral "key" in 1..254 and a boolean "down"; "alt" and
    "repeat", when present, are booleans too. Nothing for anything else. */
[[nodiscard]] std::optional<platform::HostKeyPress> readHostKey (const juce::var& event);

enum class HostKeyResult
{
    posted,
    badEvent,  // not a key that readHostKey accepts
    noWindow,  // the editor is not on screen
    notPosted, // no host window, or the system has no such key
};

/** The body of the "hostKey" listener: posts the key to the window into which the host embedded the editor.
    Whatever cannot be posted is dropped without a trace; the result only tells why. */
HostKeyResult forwardHostKey (juce::Component& editor, const juce::var& event);
} // namespace qel::plugin::webface
