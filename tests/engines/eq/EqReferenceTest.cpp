/*
 * Renders a fixed input through the EQ and compares the result with stored references by null
 * depth. Each render starts at rest on one set of bands and moves to another at a fixed point, so
 * glides and fades are compared as well as settled filters. Passing the same set twice gives a
 * render without any change.
 */
#include "shared/engines/eq/EqSection.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

struct Band
{
    int type;
    float hz, gainDb, q;
    bool on = true;
};
using Bands = std::array<Band, EqSection::numBands>;

// Only writes the requested values; the section picks them up when it is prepared or next
// processes.
void request (EqSection& eq, const Bands& bands)
{
    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        auto& band = eq.bands[i];
        band.type = bands[i].type;
        band.frequency = bands[i].hz;
        band.gain = bands[i].gainDb;
        band.q = bands[i].q;
        band.on = bands[i].on;
    }
}

juce::AudioBuffer<float> renderEq (const Bands& from, const Bands& to)
{
    EqSection eq;
    // Requested before prepare, so the render begins on these settings instead of gliding to them.
    request (eq, from);
    eq.prepare (referenceSampleRate);
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               float* channels[] = {left, right};
                               // Chosen once per block from its offset, so the new settings apply
                               // from the first block that starts at or after the change.
                               request (eq, offset < referenceChangeAt ? from : to);
                               eq.process (channels, 2, n);
                           });
}

// The settings that the speed work must not change the sound of: eight bells at rest, and every shape while the
// settings glide, a band fades out and another changes its type.
TEST (EqReferences, RendersNullAgainstTheirReferences)
{
    constexpr float flat = 0.0f;
    // Switched off as well as flat, so only the eight bells below shape the sound.
    const Band simpleLow{EqBand::lowShelf, 100, flat, 0.71f, false}, simpleMid{EqBand::bell, 1000, flat, 0.71f, false},
        simpleHigh{EqBand::highShelf, 8000, flat, 0.71f, false};
    const Bands eightBells{simpleLow,
                           simpleMid,
                           simpleHigh,
                           Band{EqBand::bell, 80, 4.5f, 1.2f},
                           Band{EqBand::bell, 200, -3.0f, 1.2f},
                           Band{EqBand::bell, 450, 4.5f, 1.2f},
                           Band{EqBand::bell, 1000, -3.0f, 1.2f},
                           Band{EqBand::bell, 2200, 4.5f, 1.2f},
                           Band{EqBand::bell, 4500, -3.0f, 1.2f},
                           Band{EqBand::bell, 8000, 4.5f, 1.2f},
                           Band{EqBand::bell, 14000, -3.0f, 1.2f}};
    // The order is that of the section's bands: three simple ones, then the eight advanced.
    const Bands everyShape{Band{EqBand::lowShelf, 120, 3.0f, 0.71f},   Band{EqBand::bell, 900, -4.0f, 0.8f},
                           Band{EqBand::highShelf, 7000, 2.0f, 0.71f}, Band{EqBand::lowCut48, 40, flat, 0.9f},
                           Band{EqBand::lowCut12, 25, flat, 0.71f},    Band{EqBand::notch, 3000, flat, 4.0f},
                           Band{EqBand::bell, 300, 9.0f, 6.0f},        Band{EqBand::lowShelf, 250, -6.0f, 1.5f},
                           Band{EqBand::highShelf, 5000, 5.0f, 0.5f},  Band{EqBand::highCut12, 15000, flat, 1.0f},
                           Band{EqBand::highCut48, 18000, flat, 2.0f}};
    auto moved = everyShape;
    moved[1].hz = 2500;
    moved[4].on = false;
    // The type stays a bell, so frequency, gain and Q all glide together, the gain from +9 to -9
    // dB.
    moved[6] = Band{EqBand::bell, 1200, -9.0f, 0.4f};
    // Only the type changes, so the shelf fades out before the bell fades in.
    moved[8].type = EqBand::bell;
    moved[10].hz = 6000;

    // Null depth is the level of what remains after subtraction, so lower is better and the limit
    // is an upper one.
    EXPECT_LE (nullDepthDb (renderEq (eightBells, eightBells), "eq-eight-bells"), requiredNullDb);
    EXPECT_LE (nullDepthDb (renderEq (everyShape, moved), "eq-every-shape-moving"), requiredNullDb);
}
} // namespace
