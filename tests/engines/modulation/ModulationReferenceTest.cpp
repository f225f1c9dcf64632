/*
 * Renders the chorus and the phaser over a common reference input and requires each result to null
 * against its stored reference. A render sets up and prepares a fresh engine, then streams the
 * input through it in fixed blocks, with one settings change on the way. Rates, depths and the
 * phase are passed in, so one helper per engine serves both steady and gliding cases.
 */
#include "shared/engines/modulation/ChorusEngine.h"
#include "shared/engines/modulation/PhaserEngine.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

/** Runs a two-in, two-out engine in place; with mono set both sides read the left input. */
template <typename Engine, typename Change>
juce::AudioBuffer<float> renderEngine (Engine& engine, bool mono, Change&& change)
{
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               // The change goes in before the block that holds the change
                               // position is processed, so the new settings apply from that
                               // block's start.
                               if (holdsReferenceChange (offset, n))
                                   change (engine);
                               // The left buffer is also an output, so in mono the engine must
                               // read both inputs of a sample before writing its left result.
                               engine.process (left, mono ? left : right, left, right, n);
                           });
}

juce::AudioBuffer<float> renderChorus (float rate, float depth, float phase, bool mono, float laterRate,
                                       float laterDepth, float laterPhase)
{
    ChorusEngine chorus;
    chorus.rate = rate;
    chorus.depth = depth;
    chorus.phase = phase;
    chorus.prepare (referenceSampleRate);
    return renderEngine (chorus, mono,
                         [=] (ChorusEngine& c)
                         {
                             c.rate = laterRate;
                             c.depth = laterDepth;
                             c.phase = laterPhase;
                         });
}

juce::AudioBuffer<float> renderPhaser (float rate, float depth, bool mono, float laterDepth)
{
    PhaserEngine phaser;
    phaser.rate = rate;
    phaser.depth = depth;
    phaser.prepare (referenceSampleRate);
    return renderEngine (phaser, mono, [=] (PhaserEngine& p) { p.depth = laterDepth; });
}

// The settings that the speed work must not change the sound of: the hot paths at rest, and the paths that glide.
TEST (ModulationReferences, RendersNullAgainstTheirReferences)
{
    // The two steady cases pass their starting values again as the later ones, so the change
    // alters nothing there. The fast ones really move, for example the chorus depth from 5 to 1.
    const std::vector<NamedRender> references{
        {"chorus", [] { return renderChorus (0.6f, 2.25f, 0.2f, false, 0.6f, 2.25f, 0.2f); }},
        {"chorus-fast-mono-gliding", [] { return renderChorus (8.0f, 5.0f, 0.33f, true, 2.0f, 1.0f, 0.1f); }},
        {"phaser", [] { return renderPhaser (0.35f, 0.75f, false, 0.75f); }},
        {"phaser-fast-mono-shallowing", [] { return renderPhaser (8.0f, 1.0f, true, 0.3f); }},
    };
    for (const auto& reference : references)
    {
        SCOPED_TRACE (reference.name);
        // EXPECT rather than ASSERT lets the remaining renders run after a mismatch, and the trace
        // above tells which one failed.
        EXPECT_LE (nullDepthDb (reference.render(), "modulation-" + reference.name), requiredNullDb);
    }
}
} // namespace
