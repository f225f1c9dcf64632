#include "tests/engines/module/ProbeModule.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace kestrune::test
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 128;

    ProbeEngine constantEngine (float left, float right)
    {
        ProbeEngine engine;
        engine.constant = {left, right};
        return engine;
    }

    ProbeEngine gainEngine (float gain, int latency = 0)
    {
        ProbeEngine engine;
        engine.gain = gain;
        engine.latency = latency;
        return engine;
    }

    ProbeEngine accumulatingEngine()
    {
        ProbeEngine engine;
        engine.accumulate = true;
        return engine;
    }

    /** A module whose output is fully wet, so the output is what the engines write. */
    void prepareWet (ProbeModule& module, double sampleRate = rate, int blockSize = block)
    {
        module.mix = 1.0f;
        module.prepare (sampleRate, blockSize);
    }
} // namespace

//==============================================================================
// Engine 0 writes 1 on the left only and engine 2 on the right only, so the left output is the weight of the engine
// fading out and the right output that of the engine fading in.
TEST (MultiEngineModule, EngineChangeIsAnEqualPowerCrossfadeOf40Milliseconds)
{
    struct Case
    {
        double sampleRate;
        int fadeSamples; // trunc (0.04 × rate), with a rate that is not positive taken as 44100
    };
    for (const auto& c : {Case{48000.0, 1920}, Case{0.0, 1764}, Case{-5.0, 1764}})
    {
        SCOPED_TRACE (c.sampleRate);
        ProbeModule module ({constantEngine (1, 0), constantEngine (0, 0.5f), constantEngine (0, 1)});
        prepareWet (module, c.sampleRate);
        module.setEngine (2);
        EXPECT_EQ (module.getCurrentEngine(), 2);

        const auto length = c.fadeSamples + 500;
        const auto out = runModule (module, silence (length), silence (length), 500);
        for (int i = 0; i < length; ++i)
        {
            const auto angle = std::min (1.0, (double)i / c.fadeSamples) * std::numbers::pi / 2;
            ASSERT_NEAR (out[0][(size_t)i], std::cos (angle), 2.0e-5) << i;
            ASSERT_NEAR (out[1][(size_t)i], std::sin (angle), 2.0e-5) << i;
            ASSERT_NEAR (out[0][(size_t)i] * out[0][(size_t)i] + out[1][(size_t)i] * out[1][(size_t)i], 1.0, 1.0e-4)
                << i;
        }
    }
}

TEST (MultiEngineModule, SelectingTheCurrentEngineOrAnIndexOutsideTheListChangesNothing)
{
    for (const auto index : {0, 3, -1, 1000})
    {
        SCOPED_TRACE (index);
        ProbeModule module ({constantEngine (0.25f, 0.25f), constantEngine (1, 1), constantEngine (1, 1)});
        prepareWet (module);
        module.setEngine (index);
        EXPECT_EQ (module.getCurrentEngine(), 0);

        const auto out = runModule (module, silence (3000), silence (3000), block);
        EXPECT_FLOAT_EQ ((float)peak (out[0]), 0.25f);
        EXPECT_FLOAT_EQ (*std::min_element (out[0].begin(), out[0].end()), 0.25f);
    }
}

// With inactive engines skipped, an engine that leaves a fade keeps no tail: engine 0 sums its input, which stands
// for a reverb's tail. Its tail must be gone when it is selected again later on silence, whether it finished its
// fade-out or was dropped from a fade by a newer selection.
TEST (MultiEngineModule, AnEngineThatIsNoLongerRunKeepsNoTail)
{
    for (const auto dropMidFade : {false, true})
    {
        SCOPED_TRACE (dropMidFade);
        ProbeModule module ({accumulatingEngine(), gainEngine (0), gainEngine (0)}, false);
        prepareWet (module);

        const std::vector<float> dc (2000, 0.01f);
        runModule (module, dc, dc, block); // engine 0 has summed 20
        module.setEngine (1);
        if (dropMidFade)
        {
            runModule (module, silence (512), silence (512), block);
            module.setEngine (2); // engine 0 leaves the fade before it has ended
        }
        const auto idle = runModule (module, silence (4000), silence (4000), block);
        const auto runsWhileIdle = module.runs[0];
        runModule (module, silence (4000), silence (4000), block);
        EXPECT_EQ (module.runs[0], runsWhileIdle) << "an engine neither current nor fading ran";

        module.setEngine (0);
        const auto back = runModule (module, silence (4000), silence (4000), block);
        EXPECT_LT (peak (back[0]), 1.0e-6) << "the old tail came back";
        EXPECT_TRUE (allFinite (idle[0]));
    }
}

TEST (MultiEngineModule, InactiveEnginesKeepRunningWhenTheModuleAsksForIt)
{
    ProbeModule module ({gainEngine (1), gainEngine (1), gainEngine (1)}, true);
    prepareWet (module);
    runModule (module, silence (1280), silence (1280), block);
    EXPECT_EQ (module.runs, (std::vector<int>{10, 10, 10}));
}

//==============================================================================
// Engine output 1, input silent: the output is the on-amount.
TEST (MultiEngineModule, SwitchingOffFadesIn20MillisecondsAndSwitchingOnWaitsDryFor30)
{
    ProbeModule module ({constantEngine (1, 1), constantEngine (1, 1)});
    prepareWet (module);

    module.on = false;
    const auto off = runModule (module, silence (4800), silence (4800), block);
    // A linear ramp over floor (0.02 × 48000) = 960 samples.
    EXPECT_NEAR (off[0][479], 0.5, 1.0e-3);
    EXPECT_EQ (firstAbove (std::span (off[0]).subspan (960), 0.0f), -1);
    const auto runsWhenOff = module.runs;
    runModule (module, silence (4800), silence (4800), block);
    EXPECT_EQ (module.runs, runsWhenOff) << "an engine ran while the unit was off";

    const auto resetsBefore = module.resets;
    module.on = true;
    const auto back = runModule (module, silence (6000), silence (6000), block);
    EXPECT_EQ (module.resets[0], resetsBefore[0] + 1);
    EXPECT_EQ (module.resets[1], resetsBefore[1] + 1);
    // The hold of trunc (0.03 × 48000) = 1440 samples ends in the twelfth block of 128: dry up to sample 1536.
    EXPECT_EQ (firstAbove (back[0], 1.0e-6f), 1536);
    EXPECT_NEAR (back[0][1536 + 479], 0.5, 1.0e-3);
    EXPECT_NEAR (back[0][1536 + 959], 1.0, 1.0e-5);
}

//==============================================================================
// The engine writes 1 on the left, the input is 1 on the right only: left out = wet gain, right out = dry gain.
TEST (MultiEngineModule, DryAndWetFollowTheModulesLaw)
{
    struct Case
    {
        const char* name;
        float mix, level;
        bool wetLaw, customLaw;
        float expectedWet, expectedDry;
    };
    const Case cases[] = {
        {"mix 0", 0.0f, 1.0f, true, false, 0.0f, 1.0f},
        {"mix 1", 1.0f, 1.0f, true, false, 1.0f, 0.0f},
        {"mix 0.5 is equal power", 0.5f, 1.0f, true, false, 0.70710677f, 0.70710677f},
        {"level scales both", 0.5f, 0.5f, true, false, 0.35355339f, 0.35355339f},
        {"no dry/wet law: level x engine", 0.3f, 0.5f, false, false, 0.5f, 0.0f},
        {"the module's own dry law", 0.25f, 1.0f, true, true, 0.38268343f, 0.75f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = constantEngine (1, 0);
        engine.usesDryWetMix = c.wetLaw;
        ProbeModule module ({engine});
        if (c.customLaw)
            module.customDryGain = [] (int, float m) { return 1.0f - m; };
        module.mix = c.mix;
        module.level = c.level;
        module.prepare (rate, block);

        const auto out = runModule (module, silence (512), std::vector<float> (512, 1.0f), block);
        EXPECT_NEAR (out[0][511], c.expectedWet, 1.0e-6);
        EXPECT_NEAR (out[1][511], c.expectedDry, 1.0e-6);
    }
}

// The tilt is g·(x − lp) + lp/g with g = 10^(5.62·t/20) and lp a one-pole low-pass at 700 Hz; its response at f
// is evaluated here from the one-pole's transfer function c / (1 − (1 − c)·e^(−jω)).
TEST (MultiEngineModule, ToneTiltsTheWetSignalAround700Hertz)
{
    const auto tiltDb = [] (double t, double hz)
    {
        if (std::abs (t) <= 0.0001)
            return 0.0;
        const auto g = std::pow (10.0, 5.62 * t / 20.0);
        const auto c = 1.0 - std::exp (-2.0 * std::numbers::pi * 700.0 / rate);
        const auto z = std::polar (1.0, -2.0 * std::numbers::pi * hz / rate);
        const auto lowPass = c / (1.0 - (1.0 - c) * z);
        return toDb (std::abs (g * (1.0 - lowPass) + lowPass / g));
    };

    for (const auto t : {1.0f, -1.0f, 0.5f, 0.0f, 0.00005f})
        for (const auto hz : {30.0, 700.0, 15000.0})
        {
            SCOPED_TRACE (testing::Message() << "tone " << t << " at " << hz << " Hz");
            ProbeModule module ({gainEngine (1)});
            module.tone = t;
            prepareWet (module);
            const auto in = sine (hz, rate, 48000);
            const auto out = runModule (module, in, in, block);
            const auto tail = std::span (out[0]).subspan (24000);
            const auto gainDb = toDb (amplitudeAt (tail, hz, rate) / 0.5);
            EXPECT_NEAR (gainDb, tiltDb (t, hz), 0.03);
            if (t == 1.0f && hz == 30.0)
            {
                EXPECT_NEAR (gainDb, -5.62, 0.1); // far below the corner the lows fall by the full tilt
            }
        }
}

TEST (MultiEngineModule, OutputBeyond64OrNotFiniteBecomesSilence)
{
    for (const auto value : {100.0f, -100.0f, std::numeric_limits<float>::quiet_NaN(), 50.0f})
    {
        SCOPED_TRACE (value);
        ProbeModule module ({constantEngine (value, value)});
        prepareWet (module);
        const auto out = runModule (module, silence (256), silence (256), block);
        const auto expected = std::abs (value) <= 64.0f ? value : 0.0f;
        for (const auto y : out[0])
            ASSERT_EQ (y, expected);
    }
}

//==============================================================================
// Engines 0, 1 and 2 delay their input by 0, 7 and 20 samples; the unit lines everything up to 20.
TEST (MultiEngineModule, DryAndWetPathsArriveTogetherAtTheLatency)
{
    struct Case
    {
        int engine;
        bool on;
        float height; // mix 0.5: cos + sin of π/4 when on, the plain input through the bypass
    };
    for (const auto& c :
         {Case{0, true, 1.4142135f}, Case{1, true, 1.4142135f}, Case{2, true, 1.4142135f}, Case{1, false, 1.0f}})
    {
        SCOPED_TRACE (testing::Message() << "engine " << c.engine << (c.on ? " on" : " off"));
        ProbeModule module ({gainEngine (1, 0), gainEngine (1, 7), gainEngine (1, 20)});
        module.setEngine (c.engine);
        module.mix = 0.5f;
        module.on = c.on;
        module.prepare (rate, 64);
        EXPECT_EQ (module.getLatencySamples(), 20);

        const auto out = runModule (module, impulse (600, 100), impulse (600, 100), 50);
        for (int i = 0; i < 600; ++i)
            ASSERT_NEAR (out[1][(size_t)i], i == 120 ? c.height : 0.0f, 1.0e-6) << i;
    }
}

// The band path too: low band around the engine, mid and high through it, both delayed by the same latency, so the
// unit with latency 20 gives what a unit without latency gives, 20 samples later.
TEST (MultiEngineModule, TheBandPathIsAlignedToTheLatency)
{
    const auto render = [] (int engineLatency)
    {
        ProbeModule module ({gainEngine (1, 0), gainEngine (1, engineLatency)});
        module.setEngine (1);
        module.mix = 0.7f;
        module.level = 0.5f;
        module.setBandMix (0.0f, 1.0f, 0.5f, 300.0f, 3000.0f);
        module.prepare (rate, block);
        const auto in = noise (9600);
        return runModule (module, in, in, 100)[0];
    };
    const auto aligned = render (0);
    const auto delayed = render (20);
    EXPECT_GT (rms (aligned), 0.1);
    for (size_t i = 0; i + 20 < aligned.size(); ++i)
        ASSERT_NEAR (delayed[i + 20], aligned[i], 1.0e-5) << i;
}

// The engine outputs silence: all that remains is the part of the input that passes around it.
TEST (MultiEngineModule, WithTheLowAmountAt0TheLowsPassAroundTheEngineUnlevelled)
{
    ProbeModule module ({gainEngine (0)});
    module.level = 0.25f;
    module.setBandMix (0.0f, 1.0f, 1.0f, 250.0f, 2500.0f);
    prepareWet (module);

    const auto gainDbAt = [&module] (double hz)
    {
        const auto in = sine (hz, rate, 24000);
        const auto out = runModule (module, in, in, block);
        return toDb (amplitudeAt (std::span (out[0]).subspan (12000), hz, rate) / 0.5);
    };
    // The low band of a Linkwitz-Riley split at 250 Hz: 1 / (1 + (40/250)^4) = -0.003 dB at 40 Hz, while 5 kHz lies
    // some 100 dB down in it.
    EXPECT_NEAR (gainDbAt (40.0), 0.0, 0.1);
    EXPECT_LT (gainDbAt (5000.0), -60.0);
}

//==============================================================================
// A non-finite input sample reaches the engine, the band split, the tone filter and the dry path as 0.
TEST (MultiEngineModule, NonFiniteInputActsAsSilence)
{
    for (const auto on : {true, false})
    {
        SCOPED_TRACE (on);
        const auto render = [on] (float bad)
        {
            ProbeModule module ({gainEngine (1, 0), gainEngine (1, 5)});
            module.setEngine (1);
            module.mix = 0.6f;
            module.tone = 0.7f;
            module.on = on;
            module.setBandMix (0.0f, 0.5f, 1.0f, 250.0f, 2500.0f);
            module.prepare (rate, block);
            auto in = sine (220.0, rate, 4800);
            for (const auto at : {100, 1000, 1001})
                in[(size_t)at] = bad;
            in[2000] = -bad;
            return runModule (module, in, in, block);
        };
        const auto reference = render (0.0f);
        for (const auto bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            const auto out = render (bad);
            EXPECT_EQ (out[0], reference[0]);
            EXPECT_EQ (out[1], reference[1]);
        }
    }
}

//==============================================================================
// Rates, channel counts and block sizes (1, odd, the prepared size and beyond it), with engine changes, band split,
// tone and on/off along the way: the output stays finite and bounded, and processing never allocates.
TEST (MultiEngineModule, EveryRateChannelCountAndBlockSizeStaysFiniteWithoutAllocating)
{
    constexpr int prepared = 256;
    for (const auto sampleRate : {8000.0, 44100.0, 96000.0, 192000.0})
        for (const auto channels : {1, 2})
            for (const auto blockSize : {1, 37, prepared, 1000})
            {
                SCOPED_TRACE (testing::Message()
                              << sampleRate << " Hz, " << channels << " ch, blocks of " << blockSize);
                ProbeModule module ({gainEngine (1.5f), gainEngine (-1, 11), gainEngine (0.5f, 3)}, false);
                module.mix = 0.8f;
                module.tone = -0.4f;
                module.prepare (sampleRate, prepared);

                const auto total = (int)(0.4 * sampleRate);
                const auto in = noise (total, 0.5f);
                juce::AudioBuffer<float> buffer (channels, blockSize);
                std::vector<float> out;
                out.reserve ((size_t)total);
                for (int start = 0, step = 0; start < total; start += blockSize, ++step)
                {
                    const auto n = std::min (blockSize, total - start);
                    const auto t = (double)start / sampleRate;
                    module.setEngine (t < 0.1 ? 0 : t < 0.15 ? 1 : 2);
                    module.setBandMix (t < 0.2 ? 1.0f : 0.3f, 1.0f, 0.6f, 150.0f, 9000.0f);
                    module.on = t < 0.25 || t > 0.3;
                    module.tone = t < 0.35 ? -0.4f : 0.9f;
                    for (int channel = 0; channel < channels; ++channel)
                        buffer.copyFrom (channel, 0, in.data() + start, n);
                    EXPECT_NO_ALLOCATION (module.process (buffer, channels, n));
                    out.insert (out.end(), buffer.getReadPointer (channels - 1),
                                buffer.getReadPointer (channels - 1) + n);
                    if (HasFailure())
                        return;
                }
                EXPECT_TRUE (allFinite (out));
                EXPECT_LT (peak (out), 2.0);
                EXPECT_GT (rms (out), 0.05);
            }
}
} // namespace kestrune::test
