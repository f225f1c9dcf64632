#include "plugins/kestrune-mirrel/state/Randomiser.h"

#include "tests/products/mirrel-state/StateFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace mirrel_state_test;
using qel::mirrel::randomiseParameters;

TEST (Randomiser, DrawsEachValueWithinItsRangeAndTheQuietOnesTogether)
{
    constexpr int presets = 2000;
    int quiet = 0, open = 0, alwaysSpawn = 0, forwards = 0;
    for (int seed = 1; seed <= presets; ++seed)
    {
        juce::Random random (seed);
        auto v = randomiseParameters (random);
        ASSERT_EQ (v.size(), 12u);

        // One of the seven fastest grain rates, "1/128" to "1/16": rate row k sits at 1 - k/18.
        const float row = (1.0f - v["density"]) * 18.0f;
        EXPECT_NEAR (row, std::round (row), 1e-4f);
        EXPECT_GE (row, -1e-4f);
        EXPECT_LE (row, 6.0f + 1e-4f);
        EXPECT_EQ (v["offset"], 0.0f);
        EXPECT_EQ (v["scaleon"], 0.0f);

        struct Bound
        {
            const char* id;
            float low, high;
        };
        for (const auto& [id, low, high] : {Bound{"feedback", 0, 50}, Bound{"filter", 50, 100}, Bound{"reso", 0, 60},
                                            Bound{"scatter", 0, 60}, Bound{"reverse", 0, 80}, Bound{"chance", 60, 100},
                                            Bound{"bit", 0, 80}, Bound{"drive", 0, 80}, Bound{"rmix", 0, 60}})
        {
            EXPECT_GE (v[id], low) << id;
            EXPECT_LE (v[id], high) << id;
        }

        // Quiet presets have neither bit crush nor drive; a drawn value is zero only by a chance of 2^-24.
        EXPECT_EQ (v["bit"] == 0.0f, v["drive"] == 0.0f) << seed;
        quiet += v["bit"] == 0.0f ? 1 : 0;
        open += v["filter"] == 100.0f ? 1 : 0;
        alwaysSpawn += v["chance"] == 100.0f ? 1 : 0;
        forwards += v["reverse"] == 0.0f ? 1 : 0;

        juce::Random same (seed);
        EXPECT_EQ (randomiseParameters (same), v);
    }
    // Quiet 40 %, filter open 60 %, chance 100 % 80 %, no reverse 50 %: within 4 standard deviations of 2000 draws.
    EXPECT_NEAR (quiet, 0.4 * presets, 90);
    EXPECT_NEAR (open, 0.6 * presets, 90);
    EXPECT_NEAR (alwaysSpawn, 0.8 * presets, 75);
    EXPECT_NEAR (forwards, 0.5 * presets, 90);
}

using RandomPreset = StateTest;

TEST_F (RandomPreset, KeepsTheLevelsTheEqAndTheSwitches)
{
    KestruneMirrelProcessor p (maker);
    auto& state = p.parameterState();

    const std::vector<std::pair<const char*, float>> kept{
        {"dry", 40.0f},   {"grains", 30.0f},     {"pmix", 20.0f}, {"dmix", 10.0f},   {"level", -3.0f},
        {"eq.low", 2.0f}, {"freeze", 1.0f},      {"dlink", 0.0f}, {"scale", 2.0f},   {"stretchlen", 1.0f},
        {"dtype", 2.0f},  {"shapefamily", 3.0f}, {"on", 0.0f},    {"lfosync", 0.0f},
    };
    std::map<juce::String, float> before;
    for (const auto& [id, value] : kept)
    {
        set (p, id, value);
        before[id] = plain (p, id);
    }
    set (p, "scaleon", 1.0f);
    set (p, "offset", 0.5f);

    const std::vector<const char*> randomised{"size",  "stretch", "shape", "stereo", "mod",   "plow",   "puni",
                                              "phigh", "ltime",   "rtime", "dfb",    "decay", "rlocut", "lforate"};
    for (const char* id : randomised)
        before[id] = plain (p, id);
    const auto lfoText = state.state.getProperty ("lfoBreakpoints");

    // A stepped value can come out where it was by chance (one in a hundred for the shape), so each randomised
    // value must move in one of a few draws; the kept ones must stay in all of them.
    std::map<juce::String, bool> moved;
    for (int draw = 0; draw < 4; ++draw)
    {
        p.presetStore().randomize (1.0f);
        for (const auto& entry : kept)
            EXPECT_EQ (plain (p, entry.first), before[entry.first]) << entry.first;
        for (const char* id : randomised)
            moved[id] = moved[id] || plain (p, id) != before[id];
    }
    for (const char* id : randomised)
        EXPECT_TRUE (moved[id]) << id;
    EXPECT_EQ (plain (p, "scaleon"), 0.0f);
    EXPECT_EQ (plain (p, "offset"), 0.0f);
    EXPECT_GE (plain (p, "density"), 1.0f - 6.0f / 18.0f - 1e-4f);
    EXPECT_EQ (state.state.getProperty ("lfoBreakpoints"), lfoText);
}
} // namespace
