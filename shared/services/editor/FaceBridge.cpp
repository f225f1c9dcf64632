#include "FaceBridge.h"

#include "shared/services/state/StateDocument.h"

namespace qel::plugin
{
namespace webface
{
    juce::var rememberFaceTheme (FaceState& face, const juce::Array<juce::var>& args)
    {
        if (! args.isEmpty())
        {
            const auto cleaned = cleanThemeName (args[0].toString());
            const juce::SpinLock::ScopedLockType hold (face.lock);
            face.theme = cleaned;
        }
        return true;
    }
} // namespace webface

juce::WebBrowserComponent::Options FaceState::bridge (juce::WebBrowserComponent::Options options)
{
    juce::String savedTheme;
    int designWidth = 0, designHeight = 0;
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        savedTheme = theme;
        if (width >= 1)
        {
            designWidth = baseWidth;
            designHeight = baseHeight;
        }
    }

    if (savedTheme.isNotEmpty())
        options = options.withInitialisationData ("faceTheme", savedTheme);
    // Two values under one name: the page reads element 0 as the width and element 1 as the height.
    if (designWidth > 0 && designHeight > 0)
        options = options.withInitialisationData ("faceDesignSize", designWidth)
                      .withInitialisationData ("faceDesignSize", designHeight);

    return options.withNativeFunction (
        "rememberFaceTheme",
        [this] (const juce::Array<juce::var>& args, juce::WebBrowserComponent::NativeFunctionCompletion done)
        { done (webface::rememberFaceTheme (*this, args)); });
}
} // namespace qel::plugin
