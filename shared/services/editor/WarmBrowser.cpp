/*
 * Picks the folder where browser data is kept and holds one warm browser environment in a
 * singleton until shutdown.
 */
#include "WarmBrowser.h"

namespace qel::plugin::webface
{
juce::File browserUserDataFolder()
{
    const auto local = platform::localDataFolder();
    const auto base = local.empty() ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    : juce::File (juce::String::fromUTF8 (local.c_str()));
    return base.getChildFile ("Kestrune").getChildFile ("WebView2");
}

WarmWebView2::~WarmWebView2()
{
    holder.reset(); // lets the environment go; a start still pending keeps nothing
    // Without this the singleton pointer would still name the destroyed object.
    clearSingletonInstance();
}

void WarmWebView2::keepWarm (const juce::File& userDataFolder, Starter start)
{
    // Once an environment is held, later calls change nothing, even with another folder.
    if (holder == nullptr && start != nullptr)
        holder = start (userDataFolder.getFullPathName().toStdString());
}
} // namespace qel::plugin::webface
