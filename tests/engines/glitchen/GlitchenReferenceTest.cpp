/*
 * Renders the drive, compressor, ring modulator and rust engines over a common reference input and
 * requires each result to null against the reference of its name. Each helper sets up a fresh
 * engine with starting knobs, then processes block by block and writes the later knobs just before
 * the block that holds the change. Passing the same knobs twice therefore gives a render at rest,
 * and different ones a glide. The order of setKnobs, prepare and reset differs between the helpers
 * and is part of what gets rendered.
 */
#include "shared/engines/glitchen/CompressorEngine.h"
#include "shared/engines/glitchen/DriveChain.h"
#include "shared/engines/glitchen/RingModEngine.h"
#include "shared/engines/glitchen/RustEngine.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

// Filled by position in the test's braces, so reordering the fields would silently change the
// renders.
struct DriveKnobs
{
    float drive, mids, bit, tone;
};

juce::AudioBuffer<float> renderDrive (DriveKnobs from, DriveKnobs to)
{
    DriveChain chain;
    chain.prepare (referenceSampleRate, referenceBlockSize);
    // The starting knobs go in before reset, so the reset happens with them in place.
    chain.setKnobs (from.drive, from.mids, from.bit, from.tone);
    chain.reset();
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               // Written ahead of process, so the whole block that holds the
                               // change already runs with the new targets.
                               if (holdsReferenceChange (offset, n))
                                   chain.setKnobs (to.drive, to.mids, to.bit, to.tone);
                               chain.process (left, right, n);
                           });
}

struct CompressorKnobs
{
    // ratioIndex selects a ratio rather than stating it: 0 stands for 1 : 1.
    float sensitivity, ratioIndex, attackMs, releaseMs, makeupDb, sideChainFilter, autoMakeup;
};

juce::AudioBuffer<float> renderCompressor (CompressorKnobs from, CompressorKnobs to)
{
    const auto set = [] (CompressorEngine& e, const CompressorKnobs& k)
    { e.setKnobs (k.sensitivity, k.ratioIndex, k.attackMs, k.releaseMs, k.makeupDb, k.sideChainFilter, k.autoMakeup); };
    CompressorEngine compressor;
    // Set before prepare, so that prepare finds the starting knobs; a ratio written after it would
    // be reached by a glide.
    set (compressor, from);
    compressor.prepare (referenceSampleRate);
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               if (holdsReferenceChange (offset, n))
                                   set (compressor, to);
                               compressor.process (left, right, n);
                           });
}

// Only the frequency can change on the way; the other knobs are written again with their old
// values.
juce::AudioBuffer<float> renderRingMod (float frequency, float tweak, float lowPass, float rectify, float mode,
                                        float laterFrequency)
{
    RingModEngine ring;
    ring.prepare (referenceSampleRate);
    // No reset follows, so the render also covers the glide from the prepared state to these
    // knobs.
    ring.setKnobs (frequency, tweak, lowPass, rectify, mode);
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               if (holdsReferenceChange (offset, n))
                                   ring.setKnobs (laterFrequency, tweak, lowPass, rectify, mode);
                               ring.process (left, right, n);
                           });
}

juce::AudioBuffer<float> renderRust (float grind, float mode, float laterGrind)
{
    RustEngine rust;
    rust.prepare (referenceSampleRate);
    // The switch to Contact (mode 1) glides, so a render in that mode opens with the transition.
    rust.setKnobs (grind, mode);
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               if (holdsReferenceChange (offset, n))
                                   rust.setKnobs (laterGrind, mode);
                               rust.process (left, right, n);
                           });
}

// The settings that the speed work must not change the sound of: the hot paths at rest, and the paths that glide.
TEST (GlitchenReferences, RendersNullAgainstTheirReferences)
{
    // No knob is at zero, and the same set serves as start and end, so the change block only
    // rewrites equal values.
    const DriveKnobs everyStage{0.35f, 0.3f, 0.5f, 0.2f};
    const CompressorKnobs autoMakeup{20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 1.0f, 1.0f};
    const std::vector<NamedRender> references{
        {"drive-every-stage", [&] { return renderDrive (everyStage, everyStage); }},
        {"drive-hot-gliding-down",
         [] {
             // Drive falls from 0.9 to 0.15 while mids and tone both cross zero, so several glides
             // overlap.
             return renderDrive ({0.9f, -0.6f, 0.0f, -0.7f}, {0.15f, 0.8f, 0.2f, 0.5f});
         }},
        {"drive-fading-out",
         [] {
             // Only the drive moves, from 0.5 to 0, with the other knobs resting at 0.
             return renderDrive ({0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
         }},
        {"compressor-auto-makeup", [&] { return renderCompressor (autoMakeup, autoMakeup); }},
        {"compressor-limiting-then-gentle",
         []
         {
             // Nearly every knob moves at once: attack goes from 0.01 to 30 ms, release from 400
             // to 5 ms and makeup from +12 to -3 dB.
             return renderCompressor ({30.0f, 9.0f, 0.01f, 400.0f, 12.0f, 0.0f, 0.0f},
                                      {10.0f, 2.0f, 30.0f, 5.0f, -3.0f, 1.0f, 0.0f});
         }},
        {"ringmod-wobbling", [] { return renderRingMod (40.0f, 30.0f, 60.0f, 20.0f, 0.0f, 70.0f); }},
        {"ringmod-octave", [] { return renderRingMod (55.0f, 60.0f, 100.0f, -40.0f, 1.0f, 55.0f); }},
        {"rust-oxide", [] { return renderRust (0.5f, 0.0f, 0.5f); }},
        {"rust-contact-grinding-harder", [] { return renderRust (0.4f, 1.0f, 1.0f); }},
    };
    for (const auto& reference : references)
    {
        SCOPED_TRACE (reference.name);
        // A closer match gives a lower level in dB, hence at most. The entry's name forms part of
        // the reference's name, so renaming an entry makes it ask for a different one. A failure
        // does not stop the loop, so the remaining renders are still compared.
        EXPECT_LE (nullDepthDb (reference.render(), "glitchen-" + reference.name), requiredNullDb);
    }
}
} // namespace
