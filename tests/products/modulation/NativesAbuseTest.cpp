#include "tests/products/NativesAbuse.h"

#include "plugins/kestrune-modulation/KestruneModulationProcessor.h"

// Every native that the modulation effect's editor registers, called as a broken page might call it.
TEST (ModulationNatives, EveryNativeAnswersMissingMistypedAndHugeArguments)
{
    kestrune::test::expectEveryEditorNativeAnswers<KestruneModulationProcessor>();
}
