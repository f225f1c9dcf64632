#include "SinglePageBrowser.h"

namespace qel::plugin::webface
{
bool navigationAllowed (const juce::String& address, const juce::String& devPageUrl, const juce::String& resourceRoot)
{
    return (devPageUrl.isNotEmpty() && address == devPageUrl) || address == resourceRoot;
}

bool SinglePageBrowser::pageAboutToLoad (const juce::String& newURL)
{
    return navigationAllowed (newURL, devPageUrl);
}

bool SinglePageBrowser::pageLoadHadNetworkError (const juce::String&)
{
    if (returnedAfterError)
        return true;
    returnedAfterError = true;
    goToURL (getResourceProviderRoot());
    return false;
}
} // namespace qel::plugin::webface
