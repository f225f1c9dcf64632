/*
 * Drives the editor's page feed without a browser: tests set parameters, call the natives as the
 * page would, play audio through a real processor and look at the events each tick sends. The
 * fixture turns the clock by hand, so audio time and page time advance together and no test waits.
 * Events are cleared at the start of each tick, so whatever a test reads afterwards comes from the
 * last tick alone. A test that needs something from an earlier tick must collect it in play()'s
 * callback.
 */
#include "editor/TalvikPageFeed.h"

#include "KestruneTalvikProcessor.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using qel::talvik::KestruneTalvikProcessor;
using qel::talvik::TalvikPageFeed;
using namespace kestrune::test;

// Equals the audio played between ticks: 4 x 264 = 1056 samples, which is 22 ms at 48 kHz.
// Changing the rate, the block size or this value alone would let the two drift apart.
constexpr double tickMs = 22.0;

/** The processor, the page's side of its editor over it, a clock the test turns, and the events of the last tick. */
class TalvikPage : public ::testing::Test
{
protected:
    // Declared first, so it is built before the processor and the feed and destroyed after them.
    juce::ScopedJuceInitialiser_GUI messageThread; // parameter reports on this thread count as the editor's
    static constexpr double fs = 48000;
    std::unique_ptr<KestruneTalvikProcessor> processor = std::make_unique<KestruneTalvikProcessor> (juce::File{});
    double clockMs = 1000.0;
    // Initialised after the processor and the clock it reads. It is held by pointer so that a test
    // can destroy it, as closing the editor does, while the processor lives on.
    std::unique_ptr<TalvikPageFeed> feed = std::make_unique<TalvikPageFeed> (*processor, [this] { return clockMs; });
    TalvikPageFeed::Options natives = feed->addNatives (feed->addHeaderTools ({}));
    std::map<juce::String, juce::var> events;

    TalvikPage() { processor->prepareToPlay (fs, blockSize); }

    static constexpr int blockSize = 264; // 5.5 ms, so that four blocks make one tick
    static constexpr int tickSamples = 4 * blockSize;

    // Takes a plain value. A failed ASSERT leaves only this function, so the calling test carries
    // on with the setting unmade.
    void set (const char* id, float value)
    {
        auto* parameter = processor->parameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::var call (const char* native, const juce::Array<juce::var>& args = {})
    {
        juce::var answer;
        // The completion writes to a local variable, so call() suits only natives that answer
        // before they return. An unknown name makes at() throw.
        natives.getNativeFunctions().at (native) (args, [&answer] (juce::var result) { answer = result; });
        return answer;
    }

    void tick (bool showing = true)
    {
        clockMs += tickMs;
        events.clear();
        // A test may have destroyed the feed and still play audio; the tick then only moves the
        // clock and leaves the events empty.
        if (feed != nullptr)
            feed->tick ([this] (const juce::Identifier& name, const juce::var& payload)
                        { events[name.toString()] = payload; },
                        showing);
    }

    /** Plays x through the processor, ticking after every four blocks, as the editor's timer would. */
    std::vector<float> play (const std::vector<float>& x, const std::function<void()>& afterTick = {})
    {
        // Both channels get x and the left output is returned. Ticks follow whole groups of four
        // blocks, so a remainder plays without one: 4800 samples make 19 blocks but only 4 ticks,
        // the last 3 blocks going unticked.
        std::vector<float> out (x.size());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (size_t start = 0, block = 0; start < x.size(); start += blockSize, ++block)
        {
            const int n = int (std::min (size_t (blockSize), x.size() - start));
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, x.data() + start, n);
            processor->processBlock (buffer, midi);
            std::copy_n (buffer.getReadPointer (0), n, out.begin() + long (start));
            if (block % 4 == 3)
            {
                tick();
                // The callback runs before the next tick clears the events, so it can see every
                // tick's payload.
                if (afterTick)
                    afterTick();
            }
        }
        return out;
    }
};

TEST_F (TalvikPage, KnobTextsFollowTheUnitTheLinkAndTheReversedPeriod)
{
    struct Case
    {
        const char* id;
        std::vector<std::pair<const char*, float>> settings; // in the order they are made
        const char* text;
    };
    const Case cases[] = {
        {"dly.ltime", {{"dly.timeunit", 0}}, "1/8"}, // the default position, synced
        {"dly.ltime", {{"dly.timeunit", 1}, {"dly.ltime", 1}}, "3.00 s"},
        {"dly.ltime", {{"dly.timeunit", 1}, {"dly.ltime", 0.5f}}, "433 ms"}, // the geometric mean of 62.5 and 3000
        // Linked, the left side touched last: the right knob stands for the left's free time, synced or not.
        {"dly.rtimeMs", {{"dly.sync", 1}, {"dly.timeunit", 0}, {"dly.rtime", 0}, {"dly.ltime", 1}}, "3.00 s"},
        {"dly.rtime", {{"dly.sync", 1}, {"dly.timeunit", 1}, {"dly.rtime", 0}, {"dly.ltime", 1}}, "3.00 s"},
        {"dly.rtimeMs", {{"dly.sync", 0}, {"dly.rtime", 0.5f}, {"dly.ltime", 1}}, "433 ms"},
        {"dly.ltimeMs", {{"dly.timeunit", 0}, {"dly.ltime", 1}}, "3.00 s"},
        {"mod.filter.time", {{"mod.filter.sync", 0}, {"mod.filter.time", 1}}, "3000 ms"}, // the slowest sweep
        {"mod.filter.time", {{"mod.filter.sync", 0}, {"mod.filter.time", 0}}, "30.0 ms"},
        {"dly.dtype", {{"dly.dtype", 2}}, "Ping Pong"},
        {"no.such.parameter", {}, ""},
        {"", {}, ""},
    };
    // All cases share one processor, so settings carry over from one to the next: the unlinked
    // "dly.rtimeMs" case still has the time unit set to 1 by the case before it. Reordering or
    // removing a case can change what later ones test.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        for (const auto& [id, value] : c.settings)
            set (id, value);
        EXPECT_EQ (feed->knobText (c.id), c.text);
    }
}

TEST_F (TalvikPage, DelayTimesFollowTheTempoTheUnitAndTheLink)
{
    const auto times = [this]
    {
        const auto answer = call ("getDelayTimesMs");
        return std::pair{double (answer[0]), double (answer[1])};
    };
    // Half a beat: 60000 / 120 / 2 = 250 ms.
    EXPECT_EQ (times(), (std::pair{250.0, 250.0})); // 1/8 at 120 BPM, the tempo while the host gives none

    set ("dly.timeunit", 1);
    set ("dly.rtime", 0);
    set ("dly.ltime", 1); // linked: the left leads
    EXPECT_EQ (times(), (std::pair{3000.0, 3000.0}));

    // Linking leaves the right side's own position alone, so unlinking brings back its 0, the 62.5
    // ms end of the range.
    set ("dly.sync", 0);
    const auto [left, right] = times();
    EXPECT_DOUBLE_EQ (left, 3000.0);
    EXPECT_NEAR (right, 62.5, 0.01);
}

TEST_F (TalvikPage, PitchWavesListTwentyFourWavesInFourCategories)
{
    const auto catalogue = call ("getPitchWaves");
    ASSERT_NE (catalogue["waves"].getArray(), nullptr);
    EXPECT_EQ (catalogue["waves"].size(), 24);
    EXPECT_EQ (catalogue["categories"].size(), 4);
}

TEST_F (TalvikPage, EveryTickSendsTheDelayAndModulationMeters)
{
    tick();
    for (const char* event : {"delayMeter", "filterMod", "pitchMod"})
        EXPECT_TRUE (events.contains (event)) << event;
    EXPECT_EQ (double (events["delayMeter"]["bpm"]), 120.0);
    EXPECT_EQ (double (events["delayMeter"]["level"]), 0.0);

    // A struck note: the level rises and the onset counts.
    auto hit = silence (int (0.1 * fs));
    const auto note = sine (220, fs, int (0.2 * fs), 0.8f);
    hit.insert (hit.end(), note.begin(), note.end());
    play (hit);
    EXPECT_GT (double (events["delayMeter"]["level"]), 0.5);
    // The last tick falls after 52 blocks, 13728 samples in, long after the onset at 4800. The
    // count must therefore persist from tick to tick instead of flagging only the tick of the
    // strike.
    EXPECT_GE (int (events["delayMeter"]["strikes"]), 1);
}

TEST_F (TalvikPage, TheCompressorScopeRunsOnlyWhileCompIsSelectedAndShowing)
{
    const auto loud = sine (220, fs, 9 * tickSamples, 0.8f); // ends on a tick
    const auto& compressor = processor->glitchenModule().getCompressor();

    set ("gln.engine", 3); // Drive
    play (loud);
    EXPECT_FALSE (events.contains ("compMeter"));
    EXPECT_EQ (feed->compMeterReadIndex(), 0u);

    set ("gln.engine", 4); // Comp
    struct Case
    {
        float sensitivity;
        double thr;
    };
    // The threshold is the sensitivity negated, but goes no lower than -60: 80 gives -60, not -80.
    for (const auto [sensitivity, thr] : {Case{20, -20}, Case{60, -60}, Case{80, -60}})
    {
        SCOPED_TRACE (sensitivity);
        set ("gln.cmp.sensitivity", sensitivity);
        play (loud);
        ASSERT_TRUE (events.contains ("compMeter"));
        const auto& payload = events["compMeter"];
        EXPECT_EQ (double (payload["thr"]), thr);
        EXPECT_GT (payload["pts"].size(), 0);
        // The points are sent as one flat list, three numbers to a point.
        EXPECT_EQ (payload["pts"].size() % 3, 0);
        // Equality holds because the audio ends on a tick, with no block played after the feed
        // last read the history.
        EXPECT_EQ (feed->compMeterReadIndex(), compressor.getMeterWriteCount());
    }

    // Nothing new since the last tick: the event still goes out, empty.
    tick();
    EXPECT_EQ (events["compMeter"]["pts"].size(), 0);

    // Hidden: nothing is sent and the read index follows the writer.
    play (loud, [this] { tick (false); });
    // play() ticks with the page showing and the callback then ticks hidden, so the events seen
    // here are those of the hidden tick.
    EXPECT_FALSE (events.contains ("compMeter"));
    EXPECT_EQ (feed->compMeterReadIndex(), compressor.getMeterWriteCount());
}

TEST_F (TalvikPage, TheTunerReadsA440HzToneAsA4)
{
    EXPECT_TRUE (bool (call ("tunerSetOpen", {true})["open"]));
    juce::var reading;
    play (sine (440, fs, int (0.6 * fs), 0.5f),
          [&]
          {
              // Keeps the latest reading that has a signal, since a tick may come without one.
              // Testing contains() first avoids operator[] adding an empty entry to the map.
              if (events.contains ("tuner") && bool (events["tuner"]["signal"]))
                  reading = events["tuner"];
          });
    ASSERT_TRUE (reading.isObject());
    EXPECT_EQ (reading["note"].toString(), "A");
    EXPECT_EQ (int (reading["octave"]), 4);
    // The tighter of the two limits: 3 cents at 440 Hz is about 0.76 Hz.
    EXPECT_NEAR (double (reading["cents"]), 0.0, 3.0);
    EXPECT_NEAR (double (reading["hz"]), 440.0, 1.0);
}

TEST_F (TalvikPage, ClosingTheEditorSwitchesTheCapturesOffAndLiftsTheMute)
{
    call ("tunerSetOpen", {true});
    call ("tunerSetMute", {true});
    call ("eqSpectrumSetOpen", {true});
    const auto tone = sine (440, fs, int (0.1 * fs), 0.5f);
    const auto muted = play (tone);
    // The first 2400 of the 4800 samples are left out, so the mute need not be complete at once,
    // but after that the output must be exactly zero.
    EXPECT_EQ (peak (std::span (muted).subspan (size_t (0.05 * fs))), 0.0);

    feed.reset(); // the page never closed its tools
    EXPECT_FALSE (processor->spectrumCapture().isOpen());
    const auto heard = play (tone);
    EXPECT_GT (rms (std::span (heard).subspan (size_t (0.05 * fs))), 0.05);
}
} // namespace
