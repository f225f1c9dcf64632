#pragma once

#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune::test
{
/** Renders the reference input through an engine prepared on the first settings; the later settings take over in
    the block that holds the change point (inside the noise), so that every smoother glides. `Settings` has
    `applyTo (Engine&)`; `process (engine, left, right, n)` runs one block in place. */
template <typename Engine, typename Settings, typename Process>
juce::AudioBuffer<float> renderWithChange (Engine& engine, const Settings& first, const Settings& later,
                                           Process&& process)
{
    first.applyTo (engine);
    engine.prepare (referenceSampleRate);
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               if (holdsReferenceChange (offset, n))
                                   later.applyTo (engine);
                               process (engine, left, right, n);
                           });
}

/** Every render nulls against its reference, stored as "modulation-<name>". */
inline void expectEveryRenderNulls (const std::vector<NamedRender>& references)
{
    for (const auto& reference : references)
    {
        SCOPED_TRACE (reference.name);
        EXPECT_LE (nullDepthDb (reference.render(), "modulation-" + reference.name), requiredNullDb);
    }
}
} // namespace kestrune::test
