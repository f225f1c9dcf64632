#include "KestruneTalvikProcessor.h"
#include "shared/services/state/StateDocument.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace
{
using qel::talvik::DelaySide;
using qel::talvik::KestruneTalvikProcessor;
using namespace kestrune::test;

/** A host that reports a tempo, or none. */
struct TempoPlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};

class TalvikProcessor : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI messageThread; // parameter reports on this thread count as the editor's

    static void set (KestruneTalvikProcessor& p, const char* id, float value)
    {
        auto* parameter = p.parameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Every unit off but the ones named, the EQ off, and the plug-in at 48 kHz in blocks of blockSize. */
    static std::unique_ptr<KestruneTalvikProcessor> onlyUnits (std::initializer_list<const char*> unitsOn,
                                                               int blockSize = 256, double fs = 48000)
    {
        auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
        for (const char* id : {"gln.on", "mod.on", "dly.on", "rev.on", "eq.on"})
            set (*p, id, 0);
        for (const char* id : unitsOn)
            set (*p, id, 1);
        p->prepareToPlay (fs, blockSize);
        return p;
    }

    /** Runs a mono signal through both channels in blocks; returns the left output. */
    static std::vector<float> render (KestruneTalvikProcessor& p, const std::vector<float>& in, int blockSize = 256,
                                      bool bypassed = false)
    {
        std::vector<float> out (in.size());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < in.size(); start += size_t (blockSize))
        {
            const int m = int (std::min (size_t (blockSize), in.size() - start));
            buffer.setSize (2, m, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, in.data() + start, m);
            if (bypassed)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), m, out.begin() + long (start));
        }
        return out;
    }

    static double windowRms (const std::vector<float>& x, double fromSeconds, double toSeconds, double fs)
    {
        const auto from = size_t (fromSeconds * fs), to = size_t (toSeconds * fs);
        return rms (std::span (x.data() + from, to - from));
    }
};

TEST_F (TalvikProcessor, TheOrderChosenIsTheOrderHeard)
{
    // A hard drive flattens whatever reaches it. Before the delay, the repeats keep the line's fall of
    // 0.5 x 0.86 = 0.43 per repeat; after the delay, the drive squashes the repeats towards equal levels.
    const double fs = 48000;
    auto repeatRatio = [&] (int order)
    {
        auto p = onlyUnits ({"gln.on", "dly.on"});
        set (*p, "chain.order", float (order));
        set (*p, "gln.engine", 3); // Drive
        set (*p, "gln.amp.drive", 100);
        set (*p, "gln.mix", 100);
        set (*p, "dly.timeunit", 1); // free times: position 0 is 62.5 ms
        set (*p, "dly.ltime", 0);
        set (*p, "dly.rtime", 0);
        set (*p, "dly.fb", 50);
        set (*p, "dly.mix", 100);
        p->prepareToPlay (fs, 256);
        auto in = sine (500, fs, int (0.5 * fs), 0.5f);
        std::fill (in.begin() + int (0.03 * fs), in.end(), 0.0f);
        const auto out = render (*p, in);
        const double latency = p->getLatencySamples() / fs;
        const double first = windowRms (out, latency + 0.0625 + 0.005, latency + 0.0625 + 0.025, fs);
        const double second = windowRms (out, latency + 0.125 - 0.0034 + 0.005, latency + 0.125 - 0.0034 + 0.025, fs);
        return second / first;
    };
    const double driveFirst = repeatRatio (0);  // Gln-Mod-Dly-Rev
    const double delayFirst = repeatRatio (12); // Dly-Gln-Mod-Rev
    EXPECT_NEAR (driveFirst, 0.43, 0.05);
    EXPECT_GT (delayFirst, 0.7);
}

TEST_F (TalvikProcessor, EchoesLandOnTheBeatAtTheHostTempo)
{
    const double fs = 48000;
    struct Case
    {
        std::optional<double> hostBpm;
        double expectedSeconds; // of a quarter note
    };
    // No tempo reported keeps 120 BPM; 10 BPM is taken as 20 and 400 as 300.
    const Case cases[] = {{100.0, 0.6}, {std::nullopt, 0.5}, {10.0, 3.0}, {400.0, 0.2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedSeconds);
        auto p = onlyUnits ({"dly.on"});
        TempoPlayHead head;
        head.bpm = c.hostBpm;
        p->setPlayHead (&head);
        set (*p, "dly.ltime", 8.0f / 14.0f); // "1/4"
        set (*p, "dly.mix", 100);
        set (*p, "dly.fb", 0);
        p->prepareToPlay (fs, 256);
        const auto out = render (*p, impulse (int ((c.expectedSeconds + 0.1) * fs), 64));
        const double expected = 64 + p->getLatencySamples() + c.expectedSeconds * fs;
        const int found = firstAbove (std::span (out).subspan (100), 0.1f) + 100;
        EXPECT_NEAR (found, expected, 2.0);
        EXPECT_NEAR (p->delayTimeMs ("dly.rtime"), c.expectedSeconds * 1000.0, 0.01); // linked to the left
        p->setPlayHead (nullptr);
    }
}

TEST_F (TalvikProcessor, RepeatsStayOnTheBeatWithTapeColouringTheEchoes)
{
    // Flutter and wear delay what is heard by their fixed stages, and the feedback skips them: each repeat must
    // still come a whole eighth note (0.25 s at 120 BPM) after the one before, not 148 samples (3 ms) early. The
    // flutter sways each echo by a few samples.
    const double fs = 48000, eighth = 0.25 * fs;
    auto p = onlyUnits ({"dly.on"});
    TempoPlayHead head;
    head.bpm = 120.0;
    p->setPlayHead (&head);
    set (*p, "dly.ltime", 5.0f / 14.0f); // "1/8"
    set (*p, "dly.mix", 100);
    set (*p, "dly.fb", 60);
    set (*p, "dly.flutter", 30);
    set (*p, "dly.tape", 30);
    p->prepareToPlay (fs, 256);
    const int start = 64;
    const auto out = render (*p, impulse (int (5 * eighth), start));
    for (int repeat = 1; repeat <= 4; ++repeat)
    {
        SCOPED_TRACE (repeat);
        const double expected = start + p->getLatencySamples() + repeat * eighth;
        const auto from = size_t (expected - 400);
        const auto window = std::span (out).subspan (from, 800);
        const auto loudest = std::max_element (window.begin(), window.end(),
                                               [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_NEAR (double (from) + double (loudest - window.begin()), expected, 24.0);
    }
    p->setPlayHead (nullptr);
}

TEST_F (TalvikProcessor, SwitchedOffOrBypassedTheOutputIsTheInputAtTheReportedLatency)
{
    const double fs = 48000;
    const auto in = noise (int (0.3 * fs), 0.4f);
    for (const bool viaBypass : {false, true})
    {
        SCOPED_TRACE (viaBypass);
        // Every unit on, with the layout's own settings.
        auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
        p->prepareToPlay (fs, 256);
        render (*p, noise (4096, 0.4f, 7)); // sounding first, so that the switch-off has something to fade
        if (! viaBypass)
            set (*p, "on", 0);
        const auto out = render (*p, in, 256, viaBypass);
        const int latency = p->getLatencySamples();
        EXPECT_GT (latency, 0);
        const auto settled = size_t (0.05 * fs);
        double largestError = 0;
        for (size_t i = settled; i < out.size(); ++i)
            largestError = std::max (largestError, double (std::abs (out[i] - in[i - size_t (latency)])));
        EXPECT_LT (largestError, 1e-6);
    }
}

TEST_F (TalvikProcessor, TheLeadingDelaySideSurvivesStatesAndPresets)
{
    auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    ASSERT_EQ (p->leadingDelaySide(), DelaySide::left);
    set (*p, "dly.ltime", 5.0f / 14.0f); // "1/8"
    set (*p, "dly.rtime", 8.0f / 14.0f); // "1/4": touched last, it leads both sides
    ASSERT_EQ (p->leadingDelaySide(), DelaySide::right);
    EXPECT_FLOAT_EQ (p->delayTimeMs ("dly.ltime"), 500.0f);

    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);
    const auto presetText = p->presetStore().presetXml();

    auto restored = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    restored->setStateInformation (chunk.getData(), int (chunk.getSize()));
    EXPECT_EQ (restored->leadingDelaySide(), DelaySide::right);
    EXPECT_FLOAT_EQ (restored->delayTimeMs ("dly.ltime"), 500.0f);

    auto loaded = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    loaded->installState (juce::ValueTree::fromXml (presetText));
    EXPECT_EQ (loaded->leadingDelaySide(), DelaySide::right);
    EXPECT_FLOAT_EQ (loaded->delayTimeMs ("dly.ltime"), 500.0f);

    // A tree that does not say which side leads (every older state and preset) is led by the left side, whatever
    // its restore reported last.
    auto tree = juce::ValueTree::fromXml (presetText);
    tree.removeProperty ("delayLead", nullptr);
    loaded->installState (tree);
    EXPECT_EQ (loaded->leadingDelaySide(), DelaySide::left);
    EXPECT_FLOAT_EQ (loaded->delayTimeMs ("dly.rtime"), 250.0f);

    // Switching the link on makes the left side lead; with the link off each side has its own time.
    set (*restored, "dly.sync", 0);
    EXPECT_FLOAT_EQ (restored->delayTimeMs ("dly.ltime"), 250.0f);
    EXPECT_FLOAT_EQ (restored->delayTimeMs ("dly.rtime"), 500.0f);
    set (*restored, "dly.sync", 1);
    EXPECT_EQ (restored->leadingDelaySide(), DelaySide::left);
    EXPECT_FLOAT_EQ (restored->delayTimeMs ("dly.rtime"), 250.0f);

    // A refused chunk changes nothing.
    const char junk[] = "not a state";
    loaded->setStateInformation (junk, int (sizeof (junk)));
    EXPECT_EQ (loaded->leadingDelaySide(), DelaySide::left);
}

TEST_F (TalvikProcessor, InitHoldsEveryParameterAndStartsALightQuarterNoteDelay)
{
    auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    ASSERT_TRUE (p->presetStore().hasFactoryPreset ("Init"));
    ASSERT_TRUE (p->presetStore().load (qel::plugin::PresetKind::factory, "Init"));

    const auto xml = juce::parseXML (p->presetStore().presetXml());
    ASSERT_NE (xml, nullptr);
    std::set<juce::String> stored;
    for (auto* child : xml->getChildIterator())
        stored.insert (child->getStringAttribute ("id"));
    std::set<juce::String> declared;
    for (auto* parameter : p->getParameters())
        declared.insert (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID);
    EXPECT_EQ (stored, declared);

    auto raw = [&] (const char* id) { return p->parameterState().getRawParameterValue (id)->load(); };
    EXPECT_EQ (raw ("gln.on"), 0.0f);
    EXPECT_EQ (raw ("gln.engine"), 3.0f);
    EXPECT_EQ (raw ("mod.on"), 0.0f);
    EXPECT_EQ (raw ("dly.dtype"), 1.0f);
    EXPECT_NEAR (raw ("dly.mix"), 2.8f, 1e-4f);
    EXPECT_NEAR (raw ("rev.mix"), 21.2f, 1e-4f);
    EXPECT_FLOAT_EQ (p->delayTimeMs ("dly.ltime"), 500.0f); // "1/4" at 120 BPM
    EXPECT_FLOAT_EQ (p->delayTimeMs ("dly.rtime"), 500.0f);
}

TEST_F (TalvikProcessor, ARunawaySampleSilencesTheBlockAndANonFiniteInputLeavesNothingStuck)
{
    const double fs = 48000;
    auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    set (*p, "dly.mix", 50);
    p->prepareToPlay (fs, 256);
    render (*p, noise (8192, 0.3f));

    // Switched off, the output is the dry signal, which no unit guards: a sample of 1500 reaches the last guard.
    set (*p, "on", 0);
    render (*p, silence (4096));
    // The dry path is late by the latency: the spike leaves in the middle of the first block.
    const int latency = p->getLatencySamples();
    ASSERT_LT (latency, 200);
    auto loud = sine (440, fs, 256, 0.3f);
    loud[size_t (200 - latency)] = 1500.0f;
    const auto silenced = render (*p, loud);
    EXPECT_EQ (peak (silenced), 0.0);

    // On again, one sample that is not a number in the input leaves every EQ band, meter and unit working.
    set (*p, "on", 1);
    auto in = sine (440, fs, int (0.5 * fs), 0.3f);
    in[1000] = std::numeric_limits<float>::quiet_NaN();
    in[1001] = std::numeric_limits<float>::infinity();
    const auto out = render (*p, in);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (windowRms (out, 0.4, 0.5, fs), 0.05);
    EXPECT_GT (p->inputMeter().uiLevel(), 0.5f);
}

TEST_F (TalvikProcessor, TheSpectrumViewHearsTheSignalAfterTheEqInUse)
{
    // The delay alone, all wet, with its echo 0.5 s away: before the chain there is the input, after it silence.
    const double fs = 48000;
    for (const bool post : {false, true})
    {
        SCOPED_TRACE (post);
        auto p = onlyUnits ({"dly.on"});
        set (*p, "dly.mix", 100);
        set (*p, "dly.ltime", 8.0f / 14.0f);
        set (*p, "eq.pos", post ? 1.0f : 0.0f);
        p->prepareToPlay (fs, 256);
        p->spectrumCapture().setOpen (true);
        render (*p, sine (1000, fs, 8192, 0.5f));
        std::vector<float> captured (4096);
        p->spectrumCapture().copyNewest (captured.data(), int (captured.size()));
        EXPECT_EQ (p->spectrumCapture().writeCount(), 8192u);
        EXPECT_NEAR (rms (captured), post ? 0.0 : 0.5 / std::sqrt (2.0), 0.01);
    }
}

TEST_F (TalvikProcessor, TheTunerMuteFadesTheOutputOnlyWhileTheTunerIsOpen)
{
    const double fs = 48000;
    auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    p->prepareToPlay (fs, 256);
    const auto in = sine (440, fs, int (0.1 * fs), 0.5f);
    p->tunerMuteSwitch().store (true);
    EXPECT_GT (windowRms (render (*p, in), 0.05, 0.1, fs), 0.05); // muting needs the tuner open

    p->tunerFeed().setEnabled (true);
    const auto muted = render (*p, in);
    EXPECT_EQ (peak (std::span (muted).subspan (size_t (0.02 * fs))), 0.0); // silent after the 20 ms ramp

    p->tunerFeed().setEnabled (false);
    EXPECT_GT (windowRms (render (*p, in), 0.05, 0.1, fs), 0.05);
}

TEST_F (TalvikProcessor, StaysFiniteAndBoundedAtEveryRateLayoutAndBlockSize)
{
    const double rates[] = {8000, 44100, 96000, 192000};
    const std::pair<int, int> layouts[] = {{1, 1}, {1, 2}, {2, 2}};
    constexpr int preparedBlock = 256;
    const int blockSizes[] = {1, 37, preparedBlock, 1000};
    for (const double fs : rates)
        for (const auto& [ins, outs] : layouts)
        {
            auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
            set (*p, "dly.fb", 100);
            set (*p, "dly.tape", 100);
            set (*p, "rev.mix", 100);
            set (*p, "chain.order", 17);
            p->setPlayConfigDetails (ins, outs, fs, preparedBlock);
            for (const int blockSize : blockSizes)
            {
                SCOPED_TRACE (fs);
                SCOPED_TRACE (outs);
                SCOPED_TRACE (blockSize);
                p->prepareToPlay (fs, preparedBlock);
                juce::AudioBuffer<float> buffer (outs, blockSize);
                juce::MidiBuffer midi;
                const auto in = noise (std::max (int (0.05 * fs), 4 * blockSize), 0.5f);
                double largest = 0;
                bool finite = true;
                for (int start = 0; start + blockSize <= int (in.size()); start += blockSize)
                {
                    for (int c = 0; c < outs; ++c)
                        buffer.copyFrom (c, 0, in.data() + start, blockSize);
                    p->processBlock (buffer, midi);
                    for (int c = 0; c < outs; ++c)
                    {
                        finite &= allFinite ({buffer.getReadPointer (c), size_t (blockSize)});
                        largest = std::max (largest, double (buffer.getMagnitude (c, 0, blockSize)));
                    }
                }
                EXPECT_TRUE (finite);
                EXPECT_LT (largest, 8.0);
                EXPECT_GT (largest, 0.01);
            }
        }

    // A rate that is not positive still leaves a working plug-in.
    auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    p->prepareToPlay (0, 0);
    const auto out = render (*p, noise (4096, 0.5f));
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (peak (out), 0.01);
}

TEST_F (TalvikProcessor, ProcessingDoesNotAllocateAndTheTailCoversDelayAndReverb)
{
    auto p = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    p->prepareToPlay (44100, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int order = 0;
    for (int block = 0; block < 8; ++block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise (512, 0.3f, std::uint32_t (block + 1)).data(), 512);
        set (*p, "chain.order", float (order));
        order = (order + 7) % 24;
        EXPECT_NO_ALLOCATION (p->processBlock (buffer, midi));
    }
    // Delay "1/8" at 120 BPM with feedback 0.35: 0.25 s x (1 + ln 0.001 / ln 0.301), plus the studio reverb's tail.
    const double delayTail = 0.25 * (1.0 + std::log (0.001) / std::log (0.35 * 0.86));
    EXPECT_GT (p->getTailLengthSeconds(), delayTail);
}
} // namespace

namespace qel::talvik::test
{
TEST (OutputSanitiser, ToleratesAFewNonFiniteBlocksButNoRunaway)
{
    struct Step
    {
        float badSample; // 0 for a clean block
        bool expectReset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 48 kHz in blocks of 512: 25 ms is 2.3 blocks, so the tolerance is the least, 4.
    const std::vector<Step> steps{{nan, false}, {nan, false}, {nan, false}, {0, false},   {nan, false},
                                  {nan, false}, {nan, false}, {nan, true},  {1500, true}, {-2000, true}};
    OutputSanitiser sanitiser;
    sanitiser.prepare (48000, 512);
    ASSERT_EQ (sanitiser.getTolerance(), 4);
    juce::AudioBuffer<float> buffer (2, 512);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE (i);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 512);
        if (steps[i].badSample != 0)
            buffer.setSample (1, 300, steps[i].badSample);
        EXPECT_EQ (sanitiser.process (buffer, 2, 512), steps[i].expectReset);
        EXPECT_TRUE (allFinite ({buffer.getReadPointer (1), 512}));
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), steps[i].expectReset ? 0.0f : 0.25f);
    }

    const std::pair<int, int> tolerances[] = {{64, 19}, {1, 64}, {4096, 4}};
    for (const auto& [blockSize, tolerance] : tolerances)
    {
        sanitiser.prepare (48000, blockSize);
        EXPECT_EQ (sanitiser.getTolerance(), tolerance) << blockSize;
    }
}
} // namespace qel::talvik::test
