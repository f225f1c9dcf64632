#include "tests/products/NativesAbuse.h"

#include "plugins/kestrune-glitchen/KestruneGlitchenProcessor.h"

// Every native that the glitchen effect's editor registers, called as a broken page might call it.
TEST (GlitchenNatives, EveryNativeAnswersMissingMistypedAndHugeArguments)
{
    kestrune::test::expectEveryEditorNativeAnswers<KestruneGlitchenProcessor>();
}
