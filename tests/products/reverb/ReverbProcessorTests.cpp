/*
 * These tests drive one reverb processor at a time through the SingleEffect harness. Parameters
 * are set by id, prepare() follows, audio is fed in, and then the tail length, the samples or the
 * parameter values are read back. The engine parameter is an index: 0 is Spring, 1 Shimmer (ids
 * under "space."), 2 Studio and 3 Simple. The layout, preset and finite-block tests leave
 * prepare() and feeding out of their own bodies.
 */
#include "plugins/kestrune-reverb/KestruneReverbProcessor.h"
#include "tests/products/SingleEffectHarness.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <limits>

namespace kestrune::test
{
namespace
{
    using Reverb = SingleEffect<KestruneReverbProcessor>;
}

TEST (ReverbLayout, HoldsTheFortyTwoParametersWithTheSpringAmpLast)
{
    // The id list is compared as a vector, so order counts as much as content. It holds 21 ids
    // written out, 4 × 5 band and split ids, and "spring.amp", 42 in all.
    const Reverb reverb;
    std::vector<juce::String> expected{"on",
                                       "engine",
                                       "mix",
                                       "space.decay",
                                       "space.octave",
                                       "space.locut",
                                       "space.hicut",
                                       "space.damping",
                                       "spring.decay",
                                       "spring.tension",
                                       "spring.locut",
                                       "spring.hicut",
                                       "studio.decay",
                                       "studio.size",
                                       "studio.predelay",
                                       "studio.damping",
                                       "studio.locut",
                                       "studio.hicut",
                                       "tone",
                                       "simple.amount",
                                       "level"};
    // The prefix is the outer loop, so the five controls of one engine stay together, and here
    // "spring." comes before "space.", unlike in the list above.
    for (const char* prefix : {"spring.", "space.", "studio.", "simple."})
        for (const char* control : {"band.lo", "band.mid", "band.hi", "split.lo", "split.hi"})
            expected.push_back (juce::String (prefix) + control);
    expected.push_back ("spring.amp");
    EXPECT_EQ (reverb.parameterIds(), expected);

    EXPECT_EQ (reverb.parameter ("engine").getCurrentValueAsText(), "Studio");
    EXPECT_EQ (reverb.parameter ("space.octave").getCurrentValueAsText(), "+1 Oct");
    // The ids say "space" where the displayed name says Shimmer, so changing one does not change
    // the other. The 64 is the longest name accepted, in characters.
    EXPECT_EQ (reverb.parameter ("space.band.hi").getName (64), "Shimmer High Band Mix");
    EXPECT_EQ (reverb.parameter ("studio.predelay").getName (64), "Studio Pre-delay");
    EXPECT_NEAR (reverb.value ("spring.decay"), 1.8f, 1e-6f);
}

TEST (ReverbProcessor, TheTailFollowsTheCurrentEngine)
{
    // Studio: decay × 1.2 + 0.1 + pre-delay; Shimmer: 1.6 × (decay × 1.5 + 0.25); Spring with its amp:
    // min (25, decay × 2.6) × 1.3 + 0.15.
    const struct
    {
        const char* what;
        // Empty settings leave the parameters at their defaults, which select Studio.
        std::vector<std::pair<const char*, float>> settings;
        double tailSeconds;
    } cases[] = {
        {"default studio", {}, 3.7},
        {"studio with pre-delay", {{"studio.decay", 2.0f}, {"studio.predelay", 50.0f}}, 2.55},
        {"shimmer 10 s", {{"engine", 1.0f}, {"space.decay", 10.0f}}, 24.4},
        {"shimmer 4 s", {{"engine", 1.0f}, {"space.decay", 4.0f}}, 10.0},
        {"spring amp 5 s", {{"engine", 0.0f}, {"spring.decay", 5.0f}, {"spring.amp", 1.0f}}, 17.05},
    };
    for (const auto& c : cases)
    {
        // A new processor for each case keeps one case's settings and tail out of the next.
        Reverb reverb;
        for (const auto& [id, value] : c.settings)
            reverb.set (id, value);
        // Traced for "spring amp 5 s": 5 × 2.6 = 13, below the 25 limit, then 13 × 1.3 + 0.15 =
        // 17.05. The pre-delay is set in milliseconds but counts in seconds: 2 × 1.2 + 0.1 + 0.05
        // = 2.55.
        reverb.prepare();
        reverb.feed (silence (Reverb::blockSize));
        EXPECT_NEAR (reverb.processor->getTailLengthSeconds(), c.tailSeconds, 1e-4) << c.what;
    }

    // Here the engine changes after prepare(), and after one more block the tail must equal the
    // default studio case.
    Reverb reverb;
    reverb.set ("engine", 0.0f);
    reverb.prepare();
    reverb.feed (silence (Reverb::blockSize));
    reverb.set ("engine", 2.0f);
    reverb.feed (silence (Reverb::blockSize));
    EXPECT_NEAR (reverb.processor->getTailLengthSeconds(), 3.7, 1e-4) << "spring switched to studio";
}

TEST (ReverbProcessor, TheHostsBypassPassesTheInputAndStopsTheTail)
{
    Reverb reverb;
    reverb.set ("mix", 100.0f);
    reverb.prepare();
    // Playing a phrase fully wet first leaves a tail ringing, which would show in the bypassed
    // output if it were still added.
    reverb.feed (pluckedPhrase (Reverb::sampleRate, 0.5));

    const auto input = pluckedPhrase (Reverb::sampleRate, 0.5);
    auto left = input, right = input;
    reverb.run (left, right, true);
    // The comparison is exact, so even a tiny gain or rounding change under bypass fails.
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);

    // What is not finite leaves as silence, as it would processed; the rest passes as it came.
    auto poisoned = input;
    poisoned[100] = std::numeric_limits<float>::quiet_NaN();
    poisoned[200] = std::numeric_limits<float>::infinity();
    left = right = poisoned;
    reverb.run (left, right, true);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (left[i], i == 100 || i == 200 ? 0.0f : input[i]) << i;
}

TEST (ReverbState, AGlitchenStateSetsOnlyTheParametersBothProductsHave)
{
    // The document Kestrune Glitchen saves for its "Lo-Fi Amp": mix 100, tone 0, level -1, and its own parameters.
    const auto glitchenPreset = juce::File (juce::SystemStats::getEnvironmentVariable ("KESTRUNE_SOURCE", ""))
                                    .getChildFile ("plugins/kestrune-glitchen/presets/Lo-Fi Amp.xml");
    auto glitchenState = juce::parseXML (glitchenPreset);
    // The assertion ends the test here if the preset could not be read, because the next lines
    // dereference the pointer.
    ASSERT_NE (glitchenState, nullptr) << glitchenPreset.getFullPathName();
    // These two attributes make the state name a factory preset, so the empty name expected at the
    // end shows that the name was not taken over.
    glitchenState->setAttribute ("presetKind", "factory");
    glitchenState->setAttribute ("presetName", "Lo-Fi Amp");

    Reverb reverb;
    const auto chunk = stateChunk (*glitchenState);
    reverb.processor->setStateInformation (chunk.getData(), int (chunk.getSize()));

    EXPECT_FLOAT_EQ (reverb.value ("mix"), 100.0f);
    EXPECT_FLOAT_EQ (reverb.value ("level"), -1.0f);
    EXPECT_FLOAT_EQ (reverb.value ("engine"), 3.0f);                     // Drive's index names Simple here
    EXPECT_EQ (reverb.processor->presetStore().currentPresetName(), ""); // not a preset of this product
}

TEST (ReverbPresets, AllTwentyOneAreComplete)
{
    const Reverb reverb;
    // The count is written out, so adding or removing a preset means changing it here and in the
    // test's name.
    expectCompleteNeutralPresets (reverb, 21);
}
TEST (ReverbProcessor, EveryEngineRunsAnyBlockFinitelyWithoutAllocating)
{
    expectFiniteBlocksWithoutAllocation<KestruneReverbProcessor> (4);
}
} // namespace kestrune::test
