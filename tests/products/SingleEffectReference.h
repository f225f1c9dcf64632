#pragma once

#include "tests/products/SingleEffectHarness.h"
#include "tests/support/ReferenceRender.h"

#include <optional>

namespace kestrune::test
{
/** A single effect's whole processor on its "Init" preset, rendered on the reference input; with laterEngine set,
    the engine choice moves to it inside the noise, so that the render holds the crossfade and then that engine
    behind the module's mix, band split, tilt and level. */
template <typename Processor>
juce::AudioBuffer<float> renderSingleEffect (std::optional<int> laterEngine)
{
    const SingleEffect<Processor> effect;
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
} // namespace kestrune::test
