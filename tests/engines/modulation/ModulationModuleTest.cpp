#include "shared/engines/modulation/ModulationModule.h"

#include "shared/engines/parameters/TempoDivisions.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qel::fx;
using namespace kestrune::test;

namespace
{
constexpr int blockSize = 512;

/** Distinct settings for every engine, so that each one's output is its own. */
void configure (ModulationModule& module)
{
    auto& tape = module.tape();
    tape.saturation = 0.5f;
    tape.wear = 0.4f;
    tape.flutter = 0.6f;
    auto& tremolo = module.tremolo();
    tremolo.amount = 0.8f;
    tremolo.shape = 0.3f;
    tremolo.period = 0.2f;
    module.chorus().depth = 3.0f;
    module.chorus().phase = 0.2f;
    module.phaser().rate = 1.5f;
    module.filter().centre = 800.0f;
    module.filter().range = 0.7f;
    module.pitch().low = -7.0f;
    module.pitch().high = 5.0f;
    module.pitch().period = 4000.0;
}

/** The same engines, standalone, with the same settings. */
struct StandaloneEngines
{
    ModulationModule settings; // only a holder of configured engines
    StandaloneEngines (double fs)
    {
        configure (settings);
        settings.tape().prepare (fs);
        settings.tremolo().prepare (fs);
        settings.chorus().prepare (fs);
        settings.phaser().prepare (fs);
        settings.filter().prepare (fs);
        settings.pitch().prepare (fs);
        settings.pitch().pitchIsCurrent = true;
    }

    void process (int engine, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n)
    {
        std::copy_n (inLeft, n, outLeft);
        std::copy_n (inRight, n, outRight);
        switch (engine)
        {
        case 0:
            settings.tape().process (outLeft, outRight, n);
            break;
        case 1:
            settings.tremolo().process (outLeft, outRight, n, TremoloSyncInfo{});
            break;
        case 2:
            settings.chorus().process (inLeft, inRight, outLeft, outRight, n);
            break;
        case 3:
            settings.phaser().process (inLeft, inRight, outLeft, outRight, n);
            break;
        case 4:
            settings.filter().process (outLeft, outRight, n);
            break;
        case 5:
            settings.pitch().process (inLeft, inRight, outLeft, outRight, n);
            break;
        default:
            break;
        }
    }
};

struct FakePlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void set (double ppq, bool playing)
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        position = info;
    }
};
} // namespace

TEST (ModulationModule, RunsTheSixEnginesInTheirOrderBehindTheTapeLatency)
{
    // At mix 1 the unit's output is the selected engine's, delayed so that it lines up with the Tape engine's
    // 148 samples (44.1 kHz); the Tape engine itself is taken whole, without the dry/wet law.
    constexpr double fs = 44100;
    constexpr int n = 8192;
    const auto inLeft = noise (n, 0.5f, 21), inRight = noise (n, 0.5f, 22);
    for (int engine = 0; engine < 6; ++engine)
    {
        ModulationModule module;
        configure (module);
        module.mix = 1.0f;
        module.setEngine (engine);
        module.prepare (fs, blockSize);
        ASSERT_EQ (module.getLatencySamples(), 148);

        juce::AudioBuffer<float> buffer (2, n);
        buffer.copyFrom (0, 0, inLeft.data(), n);
        buffer.copyFrom (1, 0, inRight.data(), n);
        for (int offset = 0; offset < n; offset += blockSize)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, offset, blockSize);
            module.process (block, 2, blockSize);
        }

        StandaloneEngines standalone (fs);
        std::vector<float> left (n), right (n);
        for (int offset = 0; offset < n; offset += blockSize)
            standalone.process (engine, inLeft.data() + offset, inRight.data() + offset, left.data() + offset,
                                right.data() + offset, blockSize);

        const int delay = engine == 0 ? 0 : 148;
        for (int i = delay; i < n; ++i)
        {
            ASSERT_NEAR (buffer.getSample (0, i), left[size_t (i - delay)], 1e-5) << "engine " << engine << " at " << i;
            ASSERT_NEAR (buffer.getSample (1, i), right[size_t (i - delay)], 1e-5)
                << "engine " << engine << " at " << i;
        }
    }
}

TEST (ModulationModule, ReportsTheTapeLatencyForTheTapeEngineOnly)
{
    struct Case
    {
        double sampleRate;
        int latency;
    };
    for (auto [fs, latency] : {Case{44100, 148}, Case{48000, 161}, Case{96000, 322}})
    {
        ModulationModule module;
        module.prepare (fs, blockSize);
        EXPECT_EQ (module.latencySamples (0), latency) << fs;
        for (int engine = 1; engine < 6; ++engine)
            EXPECT_EQ (module.latencySamples (engine), 0) << fs << ", engine " << engine;
        EXPECT_EQ (module.getLatencySamples(), latency) << fs;
    }
}

TEST (ModulationModule, AnIdlePitchEngineIsTakenWithoutTheDryWetMix)
{
    // With no shift the Pitch engine gives back its input. At mix 0.5 the equal-power law adds it to the dry path
    // (cos + sin of π/4: +3 dB); while pitchIdle is set the unit passes the engine's output alone (0 dB).
    constexpr double fs = 48000;
    for (bool idle : {true, false})
    {
        ModulationModule module;
        module.mix = 0.5f;
        module.pitchIdle = idle;
        module.setEngine (ModulationModule::pitchEngine);
        module.prepare (fs, blockSize);
        EXPECT_EQ (module.usesDryWetMix (ModulationModule::pitchEngine), ! idle);

        const auto tone = sine (440, fs, 9600, 0.25f);
        juce::AudioBuffer<float> buffer (2, 9600);
        buffer.copyFrom (0, 0, tone.data(), 9600);
        buffer.copyFrom (1, 0, tone.data(), 9600);
        module.process (buffer, 2, 9600);
        const double gainDb = toDb (rms ({buffer.getReadPointer (0) + 4800, 4800}) / rms ({tone.data() + 4800, 4800}));
        EXPECT_NEAR (gainDb, idle ? 0.0 : 3.01, 0.05) << idle;
    }
    EXPECT_FALSE (ModulationModule().usesDryWetMix (ModulationModule::tapeEngine));
}

TEST (ModulationModule, AMonoBufferFeedsBothEngineInputs)
{
    ModulationModule module;
    module.mix = 1.0f;
    module.setEngine (ModulationModule::chorusEngine);
    module.prepare (48000, blockSize);
    const auto tone = sine (300, 48000, 4096, 0.5f);
    juce::AudioBuffer<float> buffer (1, 4096);
    buffer.copyFrom (0, 0, tone.data(), 4096);
    module.process (buffer, 1, 4096);
    // The left voices of the chorus read the one channel; its output is there, not silence.
    EXPECT_GT (rms ({buffer.getReadPointer (0) + 2048, 2048}), 0.1);
}

TEST (ModulationModule, LocksTheLfosToTheHostOnlyWhileItPlays)
{
    constexpr double fs = 48000, bpm = 120;
    constexpr int n = 480;                          // 0.02 beat at 120 BPM
    const float filterTime = 8.0f / 14.0f;          // division row 8: one beat per filter cycle
    const float tremoloRate = 1.0f - 11.0f / 14.0f; // row 11: two beats per tremolo cycle
    constexpr int pitchRate = 3;                    // two beats per wave cycle
    ModulationModule module;
    module.pitch().period = 1000.0;
    module.prepare (fs, blockSize);
    PlayHeadSyncState state;
    FakePlayHead host;

    auto sync = [&] (juce::AudioPlayHead* playHead)
    { module.syncToPlayHead (state, playHead, filterTime, true, tremoloRate, true, pitchRate, bpm, fs, n); };

    // No play head, then a stopped host: nothing moves, and the tremolo is not synced.
    module.filter().setLfoPhase (0.9);
    module.pitch().setWavePhase (0.8);
    sync (nullptr);
    host.set (5.5, false);
    sync (&host);
    EXPECT_DOUBLE_EQ (module.filter().lfoPhase(), 0.9);
    EXPECT_DOUBLE_EQ (module.pitch().wavePhase(), 0.8);
    EXPECT_FALSE (module.getTremoloSync().synced);

    // Starting playback at 2.3 beats jumps the filter to 0.3 cycle; the pitch wave is set to where it will be at
    // its next shift update (countdown c samples of a 1000-sample cycle): 2.3 / 2 + c / 1000.
    host.set (2.3, true);
    sync (&host);
    EXPECT_NEAR (module.filter().lfoPhase(), 0.3, 1e-9);
    const double countdown = std::max (module.pitch().updateCountdown(), 0);
    EXPECT_NEAR (module.pitch().wavePhase(), std::fmod (1.15 + countdown / 1000.0, 1.0), 1e-9);
    const auto& tremolo = module.getTremoloSync();
    EXPECT_TRUE (tremolo.synced);
    EXPECT_TRUE (tremolo.playing);
    EXPECT_DOUBLE_EQ (tremolo.ppqPosition, 2.3);
    EXPECT_DOUBLE_EQ (tremolo.cyclesPerBeat, 0.5);
    EXPECT_DOUBLE_EQ (tremolo.beatsPerSample, bpm / (fs * 60));

    // 0.1 beat off the prediction is drift: the filter is pulled by no more than 0.006 cycle.
    host.set (2.3 + 0.02 + 0.1, true);
    sync (&host);
    EXPECT_NEAR (module.filter().lfoPhase(), 0.306, 1e-9);

    // A locate of more than a quarter beat jumps.
    host.set (10.75, true);
    sync (&host);
    EXPECT_NEAR (module.filter().lfoPhase(), 0.75, 1e-9);

    // With filter sync off, the filter phase is left to run on its own.
    module.syncToPlayHead (state, &host, filterTime, false, tremoloRate, false, pitchRate, bpm, fs, n);
    EXPECT_NEAR (module.filter().lfoPhase(), 0.75, 1e-9);
    EXPECT_FALSE (module.getTremoloSync().synced);
    EXPECT_FALSE (state.filterWasSynced);
}
