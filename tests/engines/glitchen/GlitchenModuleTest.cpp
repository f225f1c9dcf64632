#include "shared/engines/glitchen/GlitchenModule.h"

#include "tests/engines/glitchen/GlitchenTestSupport.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::glitchen;

constexpr int blockSize = 512;

/** Busy settings for every engine: the parameters' defaults. */
void setDefaults (GlitchenModule& module)
{
    module.setRingModParameters (40.0f, 0.0f, 60.0f, 0.0f, 0.0f);
    module.setCrasherParameters (0.35f, 0.3f, 0.45f, 0.0f);
    module.setRustParameters (0.5f, 0.0f);
    module.setDriveParameters (0.35f, 0.0f, 0.5f, 0.0f);
    module.setCompressorParameters (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 0.0f, 0.0f);
}

/** A module that starts on engine (no crossfade), prepared, fully wet. */
std::unique_ptr<GlitchenModule> moduleOn (int engine, double sampleRate, float mix = 1.0f)
{
    auto module = std::make_unique<GlitchenModule>();
    module->setEngine (engine);
    module->mix = mix;
    module->prepare (sampleRate, blockSize);
    return module;
}

juce::AudioBuffer<float> bufferOf (const Stereo& signal, int channels)
{
    juce::AudioBuffer<float> buffer (channels, signal.size());
    buffer.copyFrom (0, 0, signal.left.data(), signal.size());
    if (channels > 1)
        buffer.copyFrom (1, 0, signal.right.data(), signal.size());
    return buffer;
}

/** Runs the module over the buffer in host blocks, writing each block's settings first as the processors do. */
template <typename Settings>
void runModule (GlitchenModule& module, juce::AudioBuffer<float>& buffer, int hostBlock, Settings&& settings)
{
    const int total = buffer.getNumSamples();
    for (int offset = 0; offset < total; offset += hostBlock)
    {
        const int n = std::min (hostBlock, total - offset);
        settings (module);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, n);
        module.process (view, buffer.getNumChannels(), n);
    }
}

TEST (GlitchenModule, EachEngineIndexRunsItsEngine)
{
    // Fully wet, the unit's output is the engine's own output for the same settings: the index-to-engine table, the
    // channel mapping and the settings' way in.
    constexpr double fs = 48000.0;
    const Stereo input{noise (24000, 0.5f, 1), noise (24000, 0.5f, 2)};

    RingModEngine ringMod;
    ringMod.prepare (fs);
    CrasherEngine crasher;
    crasher.prepare (fs);
    RustEngine rust;
    rust.prepare (fs);
    DriveChain drive;
    drive.prepare (fs, blockSize);
    CompressorEngine compressor;
    compressor.prepare (fs);

    const std::function<Stereo()> standalone[] = {
        [&]
        {
            ringMod.setKnobs (40.0f, 0.0f, 60.0f, 0.0f, 0.0f);
            return runStereo (ringMod, input, blockSize);
        },
        [&]
        {
            crasher.setKnobs (0.35f, 0.3f, 0.45f, 0.0f);
            return runStereo (crasher, input, blockSize);
        },
        [&]
        {
            rust.setKnobs (0.5f, 0.0f);
            return runStereo (rust, input, blockSize);
        },
        [&]
        {
            drive.setKnobs (0.35f, 0.0f, 0.5f, 0.0f);
            return runStereo (drive, input, blockSize);
        },
        [&]
        {
            compressor.setKnobs (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 0.0f, 0.0f);
            return runStereo (compressor, input, blockSize);
        },
    };

    for (int engine = 0; engine < GlitchenModule::engineCount; ++engine)
    {
        const auto expected = standalone[engine]();
        auto module = moduleOn (engine, fs);
        auto buffer = bufferOf (input, 2);
        runModule (*module, buffer, blockSize, setDefaults);
        for (int i = 0; i < input.size(); ++i)
        {
            ASSERT_NEAR (buffer.getSample (0, i), expected.left[static_cast<size_t> (i)], 1e-6f) << engine << " " << i;
            ASSERT_NEAR (buffer.getSample (1, i), expected.right[static_cast<size_t> (i)], 1e-6f) << engine << " " << i;
        }
    }
}

TEST (GlitchenModule, MonoInputFeedsBothEngineChannels)
{
    // The compressor links its channels, so a missing right channel would halve the detected power.
    constexpr double fs = 48000.0;
    const auto input = sine (200.0, fs, 24000, 0.7f);
    auto mono = moduleOn (GlitchenModule::compressorEngine, fs);
    auto stereo = moduleOn (GlitchenModule::compressorEngine, fs);
    auto monoBuffer = bufferOf (Stereo (input), 1);
    auto stereoBuffer = bufferOf (Stereo (input), 2);
    runModule (*mono, monoBuffer, blockSize, setDefaults);
    runModule (*stereo, stereoBuffer, blockSize, setDefaults);
    for (int i = 0; i < monoBuffer.getNumSamples(); ++i)
        ASSERT_EQ (monoBuffer.getSample (0, i), stereoBuffer.getSample (0, i)) << i;
    EXPECT_LT (stereoBuffer.getRMSLevel (0, 12000, 12000), 0.9f * 0.7f / std::sqrt (2.0f)); // it did compress
}

TEST (GlitchenModule, CompressorMixesLinearlyAndTheOthersWithEqualPower)
{
    // With engines that leave the signal alone, half mix gives 0.5 + 0.5 = 1 for the compressor (1 : 1, no makeup)
    // and cos + sin of pi/4 = 1.414 (+3.01 dB) for the untouched Crasher.
    constexpr double fs = 48000.0;
    struct Case
    {
        int engine;
        double gainDb;
    };
    const auto idle = [] (GlitchenModule& m)
    {
        m.setCrasherParameters (0.0f, 0.0f, 1.0f, 0.0f);
        m.setCompressorParameters (20.0f, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    };
    for (const auto& c :
         {Case{GlitchenModule::compressorEngine, 0.0}, Case{GlitchenModule::crasherEngine, toDb (std::sqrt (2.0))}})
    {
        auto module = moduleOn (c.engine, fs, 0.5f);
        const auto input = noise (24000);
        auto buffer = bufferOf (Stereo (input), 2);
        runModule (*module, buffer, blockSize, idle);
        // The compressor glides from its prepared 4 : 1 to the 1 : 1 written with the first block and releases in
        // 1 ms; some 20 ms later it is idle.
        EXPECT_NEAR (toDb (buffer.getRMSLevel (0, 12000, 12000) / rms (tail (input, 12000))), c.gainDb, 1e-3)
            << c.engine;
    }
}

TEST (GlitchenModule, StaysFiniteBoundedAndAllocationFreeEverywhere)
{
    // Every engine through the unit, and the drive chain on its own (it cuts blocks longer than prepared itself),
    // at four rates, mono and stereo, and four block sizes up to beyond the prepared size; one non-finite sample
    // in the input must not leave an engine silent or stuck.
    for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
        for (int engine = 0; engine <= GlitchenModule::engineCount; ++engine) // engineCount: the drive chain alone
            for (int channels : {1, 2})
                for (int hostBlock : {1, 37, blockSize, 1500})
                {
                    const int n = static_cast<int> (0.25 * fs);
                    auto signal = Stereo (noise (n, 0.5f, 7), noise (n, 0.5f, 8));
                    signal.left[static_cast<size_t> (n / 3)] = std::numeric_limits<float>::quiet_NaN();
                    signal.right[static_cast<size_t> (n / 2)] = std::numeric_limits<float>::infinity();
                    auto buffer = bufferOf (signal, channels);

                    const auto where = ::testing::Message() << fs << " Hz, engine " << engine << ", " << channels
                                                            << " channels, blocks of " << hostBlock;
                    if (engine < GlitchenModule::engineCount)
                    {
                        auto module = moduleOn (engine, fs);
                        for (int offset = 0; offset < n; offset += hostBlock)
                        {
                            const int count = std::min (hostBlock, n - offset);
                            setDefaults (*module);
                            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, offset, count);
                            EXPECT_NO_ALLOCATION (module->process (view, channels, count));
                        }
                    }
                    else
                    {
                        if (channels == 1)
                            continue; // the chain is stereo only
                        DriveChain chain;
                        chain.prepare (fs, blockSize);
                        chain.setKnobs (1.0f, 1.0f, 1.0f, 1.0f);
                        for (int offset = 0; offset < n; offset += hostBlock)
                        {
                            const int count = std::min (hostBlock, n - offset);
                            EXPECT_NO_ALLOCATION (chain.process (buffer.getWritePointer (0, offset),
                                                                 buffer.getWritePointer (1, offset), count));
                        }
                    }

                    for (int ch = 0; ch < channels; ++ch)
                    {
                        const std::span<const float> out (buffer.getReadPointer (ch), static_cast<size_t> (n));
                        ASSERT_TRUE (allFinite (out)) << where;
                        EXPECT_LT (peak (out), 4.0) << where;
                        EXPECT_GT (rms (out.subspan (static_cast<size_t> (n) * 3 / 4)), 0.01) << where;
                    }
                }
}
} // namespace
