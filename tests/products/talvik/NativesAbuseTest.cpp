#include "tests/products/NativesAbuse.h"

#include "KestruneTalvikProcessor.h"

// Every native that Talvik's editor registers, called as a broken page might call it.
TEST (TalvikNatives, EveryNativeAnswersMissingMistypedAndHugeArguments)
{
    kestrune::test::expectEveryEditorNativeAnswers (
        [] (const juce::File& home)
        { return std::make_unique<qel::talvik::KestruneTalvikProcessor> (home.getChildFile ("maker")); });
}
