#pragma once

#include "shared/services/platform/Platform.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace qel::plugin::webface
{
/** The browser user-data folder of every plug-in of the family: the local application-data folder /
    "Kestrune" / "WebView2", so that page storage (such as the page's colour scheme) is shared. Where the local
    folder cannot be determined, the same two folders below the temporary folder. */
[[nodiscard]] juce::File browserUserDataFolder();

/** Keeps one browser environment of the module running from the first editor until the module shuts down,
    so that later editors open quickly. Message thread only, apart from the singleton's creation. */
class WarmWebView2 : private juce::DeletedAtShutdown
{
public:
    using Starter = std::unique_ptr<platform::WarmBrowserEnvironment> (*) (const std::string& userDataFolder);

    WarmWebView2() = default;
    ~WarmWebView2() override;

    /** Starts the environment on the folder unless one was started already; a refused start is tried again by
        the next call. */
    void keepWarm (const juce::File& userDataFolder, Starter start = platform::startWarmBrowserEnvironment);

    [[nodiscard]] bool isWarm() const noexcept { return holder != nullptr; }

    JUCE_DECLARE_SINGLETON_INLINE (WarmWebView2, false)

private:
    std::unique_ptr<platform::WarmBrowserEnvironment> holder;

    JUCE_DECLARE_NON_COPYABLE (WarmWebView2)
};
} // namespace qel::plugin::webface
