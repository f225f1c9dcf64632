// Pasquin's restore: the shared checks and repair, then the song, profile and palette carried by the tree.

#include "StateTarget.h"
#include "plugins/kestrune-pasquin/processor/KestrunePasquinProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

qel::plugin::ProcessorBase& kestrune::fuzz::stateProcessor()
{
    scratchHome();
    startFramework();
    // Made as the plug-in entry makes it, so that it holds its factory presets.
    static const std::unique_ptr<qel::pasquin::KestrunePasquinProcessor> instance (
        static_cast<qel::pasquin::KestrunePasquinProcessor*> (createPluginFilter()));
    return *instance;
}
