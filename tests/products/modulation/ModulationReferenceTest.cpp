#include "plugins/kestrune-modulation/KestruneModulationProcessor.h"
#include "tests/products/SingleEffectHarness.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune::test
{
namespace
{
    /** The whole processor on its "Init" preset (Tremolo); with laterEngine set, the engine choice moves to it
        inside the noise, so that the render holds the crossfade and then that engine behind the module's mix,
        band split, tilt and level. */
    juce::AudioBuffer<float> renderProduct (std::optional<int> laterEngine)
    {
        const SingleEffect<KestruneModulationProcessor> effect;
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

TEST (ModulationProductReferences, RendersNullAgainstTheirReferences)
{
    const std::vector<NamedRender> references{
        {"init", [] { return renderProduct (std::nullopt); }}, {"to-tape", [] { return renderProduct (0); }},
        {"to-chorus", [] { return renderProduct (2); }},       {"to-phaser", [] { return renderProduct (3); }},
        {"to-filter", [] { return renderProduct (4); }},       {"to-pitch", [] { return renderProduct (5); }},
    };
    for (const auto& reference : references)
    {
        SCOPED_TRACE (reference.name);
        EXPECT_LE (nullDepthDb (reference.render(), "modulation-product-" + reference.name), requiredNullDb);
    }
}
} // namespace kestrune::test
