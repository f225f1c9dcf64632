/*
 * Renders the product once on its starting engine and once for a later change to each of engines 1
 * to 4, and requires every render to null against its named reference to the required depth.
 */
#include "plugins/kestrune-glitchen/KestruneGlitchenProcessor.h"
#include "tests/products/SingleEffectReference.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune::test
{
namespace
{
    // On "Init" the engine is Ring Mod.
    juce::AudioBuffer<float> renderProduct (std::optional<int> laterEngine)
    {
        return renderSingleEffect<KestruneGlitchenProcessor> (laterEngine);
    }
} // namespace

TEST (GlitchenProductReferences, RendersNullAgainstTheirReferences)
{
    const std::vector<NamedRender> references{
        {"init", [] { return renderProduct (std::nullopt); }}, {"to-crasher", [] { return renderProduct (1); }},
        {"to-rust", [] { return renderProduct (2); }},         {"to-drive", [] { return renderProduct (3); }},
        {"to-compressor", [] { return renderProduct (4); }},
    };
    for (const auto& reference : references)
    {
        SCOPED_TRACE (reference.name);
        // The row's name completes the reference's name, as in glitchen-product-to-rust, so
        // renaming a row points it at another reference.
        EXPECT_LE (nullDepthDb (reference.render(), "glitchen-product-" + reference.name), requiredNullDb);
    }
}
} // namespace kestrune::test
