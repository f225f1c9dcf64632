#include "tests/products/NativesAbuse.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Every native that the sequencer's editor registers, called as a broken page might call it; the processor is made as
// the plug-in entry makes it, with its factory presets.
TEST (PasquinNatives, EveryNativeAnswersMissingMistypedAndHugeArguments)
{
    kestrune::test::expectEveryEditorNativeAnswers (
        [] (const juce::File&) { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); });
}
