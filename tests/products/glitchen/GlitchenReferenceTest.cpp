#include "plugins/kestrune-glitchen/KestruneGlitchenProcessor.h"
#include "tests/products/SingleEffectHarness.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune::test
{
namespace
{
    /** The whole processor on its "Init" preset (Ring Mod); with laterEngine set, the engine choice moves to it
        inside the noise, so that the render holds the crossfade and then that engine behind the module's mix,
        band split, tilt and level. */
    juce::AudioBuffer<float> renderProduct (std::optional<int> laterEngine)
    {
        const SingleEffect<KestruneGlitchenProcessor> effect;
        effect.prepare (referenceSampleRate, referenceBlockSize);
        juce::MidiBuffer midi;
        return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                               [&] (float* left, float* right, int n, int offset)
                               {
                                   if (laterEngine && holdsReferenceChange (offset, n))
                                       effect.set ("engine", float (*laterEngine));
                                   float* channels[] = {left, right};
                                   juce::AudioBuffer<float> block (channels, 2, n);
                                   effect.processor->processBlock (block, midi);
                               });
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
        EXPECT_LE (nullDepthDb (reference.render(), "glitchen-product-" + reference.name), requiredNullDb);
    }
}
} // namespace kestrune::test
