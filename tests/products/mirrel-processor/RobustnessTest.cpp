#include "MirrelHarness.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace mirrel_test;
using namespace kestrune::test;

// The limiter's -0.3 dB, which its gain meets within the rounding of one multiplication.
const float ceiling = std::pow (10.0f, -0.015f); // -0.3 dB, never passed

using MirrelRobustness = ProcessorTest;

/** Busy settings: grains with feedback, pitch layers and a scale, drive, delay and reverb, the EQ after the mix and an
    LFO route, so that every stage and the 64-sample sub-blocks run. */
const Settings busy{{"feedback", 40.0f}, {"phigh", 30.0f}, {"plow", 30.0f},   {"scaleon", 1.0f},
                    {"pmix", 60.0f},     {"reso", 50.0f},  {"filter", 70.0f}, {"drive", 60.0f},
                    {"dfb", 70.0f},      {"eq.pos", 1.0f}, {"eq.low", 6.0f}};

void routeFilter (KestruneMirrelProcessor& p)
{
    ASSERT_TRUE (
        p.setLfoRoutingJson (R"([{"paramId": "filter", "amount": 0.6}, {"paramId": "grains", "amount": 0.3}])"));
}

TEST_F (MirrelRobustness, FiniteAndBoundedAtEveryRateLayoutAndBlockSize)
{
    constexpr int prepared = 256;
    for (double fs : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const auto& [inputs, outputs] : {std::pair{2, 2}, std::pair{1, 2}, std::pair{1, 1}})
            for (int block : {1, 37, prepared, 1000})
            {
                auto p = makeProcessor ({busy}, fs, prepared, inputs, outputs);
                routeFilter (*p);
                const int length = block == 1 ? int (fs * 0.05) : int (fs * 0.3);
                const auto out = render (*p, noise (length, 0.9f), block);
                const auto where = ::testing::Message()
                                   << fs << " Hz, " << inputs << " to " << outputs << ", blocks of " << block;
                EXPECT_TRUE (allFinite (out.left) && allFinite (out.right)) << where;
                EXPECT_LE (std::max (peak (out.left), peak (out.right)), ceiling) << where;
                EXPECT_GT (rms (std::span (out.left).subspan (size_t (length / 2))), 0.01) << where;
            }
}

TEST_F (MirrelRobustness, BeforePrepareTheBlockIsLeftAsItCame)
{
    KestruneMirrelProcessor p{juce::File{}};
    juce::AudioBuffer<float> buffer (2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 10), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 63), 0.25f);
}

TEST_F (MirrelRobustness, ProcessingAllocatesNothingAlsoWhileFreezing)
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    auto p = makeProcessor ({busy}, fs, block);
    routeFilter (*p);
    p->spectrumCapture().setOpen (true);
    p->tunerFeed().setEnabled (true);

    TestPlayHead host;
    host.bpm = 128.0;
    host.playing = true;
    host.beat = 0.0;
    p->setPlayHead (&host);

    const auto in = pluckedPhrase (fs, 8.0);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto* freeze = p->parameterState().getParameter ("freeze");
    const size_t freezeAt = 200 * block, bypassAt = 500 * block; // about 2.1 s and 5.3 s
    for (size_t start = 0; start + block <= in.size(); start += block)
    {
        // Freeze on after two seconds: the engine captures its loop and the hand-over copies it out.
        if (start == freezeAt)
            freeze->setValueNotifyingHost (1.0f);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, in.data() + start, block);
        host.beat = *host.beat + block * 128.0 / (60.0 * fs);
        EXPECT_NO_ALLOCATION (p->processBlock (buffer, midi));
        if (start == bypassAt)
            EXPECT_NO_ALLOCATION (p->processBlockBypassed (buffer, midi));
    }
    EXPECT_EQ (p->grainEngine().freezeState(), qel::mirrel::FreezeState::looping);
    EXPECT_TRUE (p->freezeHandover().snapshotValid);
    p->setPlayHead (nullptr);

    // The loop survives a save and a restore into a new instance before its first prepare, at another rate: with
    // silence coming in, the restored loop is what is heard, and installing it allocates nothing either.
    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    KestruneMirrelProcessor restored{juce::File{}};
    restored.setStateInformation (saved.getData(), int (saved.getSize()));
    restored.prepareToPlay (44100.0, block);
    juce::AudioBuffer<float> quiet (2, block);
    double heard = 0.0;
    for (int b = 0; b < 200; ++b)
    {
        quiet.clear();
        EXPECT_NO_ALLOCATION (restored.processBlock (quiet, midi));
        heard = std::max (heard, double (quiet.getMagnitude (0, block)));
    }
    EXPECT_EQ (restored.grainEngine().freezeState(), qel::mirrel::FreezeState::looping);
    EXPECT_GT (heard, 0.01);
}
} // namespace
