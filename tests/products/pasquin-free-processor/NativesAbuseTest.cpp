#include "tests/products/NativesAbuse.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Every native that the free edition's editor registers, called as a broken page might call it; the processor is made
// as the plug-in entry makes it, with its factory presets.
TEST (PasquinFreeNatives, EveryNativeAnswersMissingMistypedAndHugeArguments)
{
    kestrune::test::expectEveryEditorNativeAnswers (
        [] (const juce::File&) { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); });
}
