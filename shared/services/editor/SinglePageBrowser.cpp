#include "SinglePageBrowser.h"

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace qel::plugin::webface
{
int keepWebViewLibrariesLoaded()
{
#if JUCE_LINUX
    // The names the framework opens them by. Opening an object that is loaded already, with RTLD_NOLOAD, only adds
    // RTLD_NODELETE to it: no later close unloads it, and what it depends on stays with it.
    int kept = 0;
    for (const char* name :
         {"libwebkit2gtk-4.1.so", "libwebkit2gtk-4.0.so", "libjavascriptcoregtk-4.1.so", "libjavascriptcoregtk-4.0.so",
          "libsoup-3.0.so", "libsoup-2.4.so", "libgtk-3.so", "libglib-2.0.so"})
    {
        if (void* library = dlopen (name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        {
            dlclose (library);
            ++kept;
        }
    }
    return kept;
#else
    return 0;
#endif
}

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
