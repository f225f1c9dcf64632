#include "shared/services/editor/SinglePageBrowser.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <dlfcn.h>

namespace
{
bool webKitIsLoaded()
{
    for (const char* name : {"libwebkit2gtk-4.1.so", "libwebkit2gtk-4.0.so"})
    {
        if (void* library = dlopen (name, RTLD_LAZY | RTLD_NOLOAD))
        {
            dlclose (library);
            return true;
        }
    }
    return false;
}

// The web view's libraries start threads that outlive the framework's shutdown, which closes the libraries: a
// host that unloads the plug-in afterwards would crash when one of those threads wakes.
TEST (SinglePageBrowser, TheWebViewsLibrariesStayLoadedOnceTheFrameworkHasShutDown)
{
    bool loaded = false;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        const qel::plugin::webface::SinglePageBrowser browser (juce::WebBrowserComponent::Options{}, {});
        loaded = webKitIsLoaded();
    }
    if (! loaded)
        GTEST_SKIP() << "no web view on this machine";
    EXPECT_TRUE (webKitIsLoaded());
}
} // namespace
#endif
