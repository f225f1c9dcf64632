#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace qel::plugin::webface
{
/** Whether the browser may load an address: only the embedded page's root and the development page, compared
    exactly. */
/** The web view's libraries that the framework opens in this process to make a browser (WebKit, its script engine
    and network library, GTK, GLib) stay loaded from now on, for the life of the process. The framework closes them
    when it shuts down, while threads that they started still run; when a host unloads the plug-in, such a thread
    wakes in code that is gone and the host crashes. Answers how many of them are kept (0 where they are not used,
    and off Linux). */
int keepWebViewLibrariesLoaded();

[[nodiscard]] bool
navigationAllowed (const juce::String& address, const juce::String& devPageUrl,
                   const juce::String& resourceRoot = juce::WebBrowserComponent::getResourceProviderRoot());

/** The editor's browser: it never leaves the embedded page (or the development page), and returns to the embedded
    page after its first network error, without an error page. Later errors show the browser's own page, so a page
    that cannot load is not retried for ever. */
class SinglePageBrowser : public juce::WebBrowserComponent
{
public:
    SinglePageBrowser (const Options& options, juce::String devPageAddress)
        : juce::WebBrowserComponent (options)
        , devPageUrl (std::move (devPageAddress))
    {
        keepWebViewLibrariesLoaded();
    }

    bool pageAboutToLoad (const juce::String& newURL) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;

private:
    juce::String devPageUrl;
    bool returnedAfterError = false;
};
} // namespace qel::plugin::webface
