/*
 * Renders the modulation product once as it starts and once for each switch to another engine, and
 * requires every render to cancel against its stored reference down to requiredNullDb.
 */
#include "plugins/kestrune-modulation/KestruneModulationProcessor.h"
#include "tests/products/SingleEffectReference.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune::test
{
namespace
{
    // On "Init" the engine is Tremolo.
    juce::AudioBuffer<float> renderProduct (std::optional<int> laterEngine)
    {
        return renderSingleEffect<KestruneModulationProcessor> (laterEngine);
    }
} // namespace

TEST (ModulationProductReferences, RendersNullAgainstTheirReferences)
{
    // Engine 1 is missing from the switches because "init" already plays it.
    const std::vector<NamedRender> references{
        {"init", [] { return renderProduct (std::nullopt); }}, {"to-tape", [] { return renderProduct (0); }},
        {"to-chorus", [] { return renderProduct (2); }},       {"to-phaser", [] { return renderProduct (3); }},
        {"to-filter", [] { return renderProduct (4); }},       {"to-pitch", [] { return renderProduct (5); }},
    };
    for (const auto& reference : references)
    {
        // Names the reference in any failure, since all of them share one expectation.
        SCOPED_TRACE (reference.name);
        EXPECT_LE (nullDepthDb (reference.render(), "modulation-product-" + reference.name), requiredNullDb);
    }
}
} // namespace kestrune::test
