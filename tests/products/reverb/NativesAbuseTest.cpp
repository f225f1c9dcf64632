#include "tests/products/NativesAbuse.h"

#include "plugins/kestrune-reverb/KestruneReverbProcessor.h"

// Every native that the reverb effect's editor registers, called as a broken page might call it.
TEST (ReverbNatives, EveryNativeAnswersMissingMistypedAndHugeArguments)
{
    kestrune::test::expectEveryEditorNativeAnswers<KestruneReverbProcessor>();
}
