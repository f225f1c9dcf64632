#include "MirrelHarness.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace mirrel_test;
using namespace kestrune::test;

constexpr double fs = 48000.0;

using MirrelPitch = ProcessorTest;

/** The grains alone, long and smooth, without scatter, reverse or pan, so that what is heard is their pitch. At
    120 BPM "Rate" 14/18 selects "1/32", 16 grains a second. */
const Settings plainGrains{{"dry", 0.0f},
                           {"delon", 0.0f},
                           {"revon", 0.0f},
                           {"eq.on", 0.0f},
                           {"drive", 0.0f},
                           {"size", 1.0f},
                           {"density", 14.0f / 18.0f},
                           {"shape", 0.0f},
                           {"shapefamily", 1.0f},
                           {"scatter", 0.0f},
                           {"reverse", 0.0f},
                           {"stereo", 0.0f},
                           {"filter", 100.0f},
                           {"reso", 0.0f}};

double semitonesAbove (double hz, double semitones)
{
    return hz * std::pow (2.0, semitones / 12.0);
}

TEST_F (MirrelPitch, LayersAndScaleMovesLandOnTheirNotes)
{
    struct Case
    {
        const char* name;
        Settings settings;
        double expectedHz;
    };
    // Layer weights: "Pitch High" 50 lifts every grain an octave, "Pitch Low" 50 lowers it one.
    const std::vector<Case> cases{
        {"unison", {{"puni", 100.0f}}, 220.0},
        {"+12: the upper layer", {{"puni", 0.0f}, {"phigh", 50.0f}}, 440.0},
        {"-12: the lower layer", {{"puni", 0.0f}, {"plow", 50.0f}}, 110.0},
    };
    const auto in = sine (220.0, fs, int (fs * 3), 0.3f);
    for (const auto& c : cases)
    {
        auto p = makeProcessor ({plainGrains, c.settings}, fs);
        const auto out = render (*p, in).left;
        const auto tail = std::span (out).subspan (size_t (fs));
        EXPECT_GT (rms (tail), 0.01) << c.name;
        EXPECT_NEAR (dominantFrequency (tail, fs, 50, 2000), c.expectedHz, 1.5) << c.name;
    }
}

TEST_F (MirrelPitch, ScaleMoveLandsOnNotesOfTheScale)
{
    // A 220 Hz input is A. On A pentatonic major (A B C# E F#) a moved grain rises by 0, 2, 4 or 7 semitones; at pitch
    // mix 100 every grain is moved. The off-scale notes between them stay well below the scale's.
    auto p = makeProcessor ({plainGrains, {{"scaleon", 1.0f}, {"pmix", 100.0f}, {"scale", 2.0f}, {"root", 9.0f}}}, fs);
    const auto out = render (*p, sine (220.0, fs, int (fs * 6), 0.3f)).left;
    const auto tail = std::span (out).subspan (size_t (fs * 3));
    const auto at = [&] (int semitone) { return amplitudeAt (tail, semitonesAbove (220.0, semitone), fs); };
    for (int onScale : {0, 2, 4, 7})
        for (int offScale : {1, 3, 5, 6})
            EXPECT_GT (at (onScale), 4.0 * at (offScale)) << onScale << " against " << offScale;

    // Switched off, the same settings leave the grains at unison.
    auto plain =
        makeProcessor ({plainGrains, {{"scaleon", 0.0f}, {"pmix", 100.0f}, {"scale", 2.0f}, {"root", 9.0f}}}, fs);
    const auto unmoved = render (*plain, sine (220.0, fs, int (fs * 3), 0.3f)).left;
    EXPECT_NEAR (dominantFrequency (std::span (unmoved).subspan (size_t (fs)), fs, 50, 2000), 220.0, 1.5);
}
} // namespace
