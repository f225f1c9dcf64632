#include "plugins/kestrune-mirrel/recorder/LoopRecorder.h"

#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using qel::mirrel::FreezeState;
using qel::mirrel::GrainEngine;
using qel::mirrel::GrainTransport;
using qel::mirrel::LoopRecorder;

constexpr double fs = 48000.0;
constexpr int block = 512;
constexpr double beatsPerSample = 2.0 / fs; // 120 BPM
constexpr int samplesPerBeat = 24000;

void recordAll (LoopRecorder& r, const std::vector<float>& x)
{
    for (size_t start = 0; start < x.size(); start += block)
        r.record (x.data() + start, x.data() + start, int (std::min<size_t> (block, x.size() - start)));
}

/** Blocks of silence with the recorder's block steps, the host at 120 BPM from beat 0. */
struct Host
{
    LoopRecorder& recorder;
    const GrainEngine& engine;
    bool synced = true;
    double stretchBeats = 1.0;
    int latency = 72;
    double beat = 0.0;

    void run (int blocks, bool paused = false)
    {
        const std::vector<float> silence (block, 0.0f);
        for (int i = 0; i < blocks; ++i)
        {
            recorder.startBlock (paused, 1.0f);
            recorder.record (silence.data(), silence.data(), block);
            recorder.finishBlock (engine, block, synced, beat, stretchBeats, beatsPerSample, latency);
            if (! paused)
                beat += block * beatsPerSample;
        }
    }
};

TEST (LoopRecorder, HoldsEighteenSecondsAndForgetsThemWhenTheRateChanges)
{
    LoopRecorder r;
    EXPECT_FALSE (r.prepare (48000.0, 18.0));
    EXPECT_EQ (r.capacity(), 864000);
    recordAll (r, kestrune::test::noise (1000));
    r.setLoopMark (100, 500);
    EXPECT_TRUE (r.prepare (48000.0, 18.0));
    EXPECT_EQ (r.writeCount(), 1000u);
    EXPECT_NE (r.loopMark(), 0u);

    EXPECT_FALSE (r.prepare (44100.0, 18.0));
    EXPECT_EQ (r.capacity(), 793800);
    EXPECT_EQ (r.writeCount(), 0u);
    EXPECT_EQ (r.loopMark(), 0u);

    EXPECT_FALSE (r.prepare (-1.0, 1.0));
    EXPECT_EQ (r.sampleRate(), 44100.0);
    EXPECT_EQ (r.capacity(), 44100);
}

TEST (LoopRecorder, CopiesAWholeLoopAndRefusesOneThatIsNotInTheRings)
{
    LoopRecorder r;
    r.prepareToPlay (fs, 1.0f);
    const int latency = r.limiter.latencySamples();
    const auto input = kestrune::test::sine (110.0, fs, int (fs * 12), 0.25f);
    r.startBlock (false, 1.0f);
    recordAll (r, input);
    const auto w = r.writeCount();
    ASSERT_EQ (w, input.size());

    // Eight seconds marked two seconds ago: what was recorded, a limiter's lookahead later.
    juce::AudioBuffer<float> loop;
    const auto start = w - std::uint64_t (fs * 10);
    ASSERT_TRUE (r.copyLast (start, int (fs * 8), loop));
    ASSERT_EQ (loop.getNumChannels(), 2);
    ASSERT_EQ (loop.getNumSamples(), int (fs * 8));
    float worst = 0.0f;
    for (int k = 0; k < loop.getNumSamples(); ++k)
        for (int c = 0; c < 2; ++c)
            worst = std::max (worst, std::abs (loop.getSample (c, k) - input[size_t (start) + size_t (k - latency)]));
    EXPECT_LT (worst, 1.0e-6f);

    struct Refusal
    {
        const char* what;
        std::uint64_t start;
        int length;
    };
    const std::uint64_t capacity = 864000;
    r.startBlock (false, 1.0f);
    recordAll (r, kestrune::test::noise (int (fs * 8), 0.25f)); // 20 s in all
    const auto now = r.writeCount();
    for (const auto& refusal : {Refusal{"no samples", now - 100, 0}, Refusal{"longer than the rings", 0, 864001},
                                Refusal{"not yet complete", now - 100, 101}, Refusal{"beyond the end", now + 1, 1},
                                Refusal{"its start overwritten", now - capacity - 1, 1000}})
    {
        juce::AudioBuffer<float> untouched (1, 3);
        EXPECT_FALSE (r.copyLast (refusal.start, refusal.length, untouched)) << refusal.what;
        EXPECT_EQ (untouched.getNumSamples(), 3) << refusal.what;
    }
    EXPECT_TRUE (r.copyLast (now - capacity, 1000, loop)); // the oldest sample still held
}

TEST (LoopRecorder, ACopyThatTheRingOvertakesFails)
{
    // A short ring written as fast as possible, in calls that each rewrite most of it, while windows near its
    // overwriting edge are copied: every copy that succeeds holds exactly the samples of its window, none of a call
    // still in progress. The samples are their own positions, modulo 1000.
    LoopRecorder r;
    r.prepare (fs, 0.05); // 2400 samples; the limiter is not prepared and passes them through
    const auto valueAt = [] (std::uint64_t n) { return float (n % 1000 + 1) * 1.0e-4f; };
    // Where the copies keep failing (a sanitizer slows them far more than the writer), the writer pauses once, so
    // that one can get through.
    std::atomic<bool> stop{false}, starved{false};
    std::thread writer (
        [&]
        {
            std::vector<float> chunk (2048);
            std::uint64_t n = 0;
            while (! stop.load())
            {
                for (auto& x : chunk)
                    x = valueAt (n++);
                r.record (chunk.data(), chunk.data(), int (chunk.size()));
                if (starved.exchange (false))
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    int succeeded = 0, checked = 0, failedInARow = 0;
    juce::AudioBuffer<float> out;
    const auto until = juce::Time::getMillisecondCounter() + 300;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const auto w = r.writeCount();
        if (w < 4000)
            continue;
        const auto start = w - 2400 + 16;
        if (! r.copyLast (start, 1200, out))
        {
            if (++failedInARow == 500)
            {
                starved.store (true);
                failedInARow = 0;
            }
            continue;
        }
        failedInARow = 0;
        ++succeeded;
        for (int k = 0; k < 1200; ++k)
            checked += out.getSample (0, k) == valueAt (start + std::uint64_t (k)) ? 0 : 1;
    }
    stop.store (true);
    writer.join();
    EXPECT_GT (succeeded, 0);
    EXPECT_EQ (checked, 0) << "samples of a newer pass in " << succeeded << " copies";
}

TEST (LoopRecorder, MarksTheLatestStretchWindowOnTheBeatGridAndWaitsOutAPause)
{
    GrainEngine engine;
    engine.prepare (fs);
    LoopRecorder r;
    r.prepareToPlay (fs, 1.0f);
    Host host{r, engine};
    host.run (100); // 51200 samples

    // The latest whole beat that has left the limiter by the block's end: beats 1 to 2, 72 samples late.
    EXPECT_EQ (LoopRecorder::markLength (r.loopMark()), samplesPerBeat);
    EXPECT_EQ (LoopRecorder::markStart (r.loopMark()), std::uint64_t (samplesPerBeat + host.latency));

    // Held: the mark stays. After the pause the recorder waits for the level and the limiter (30 ms and the
    // lookahead) before it marks a window again.
    const auto before = r.loopMark();
    const auto resumedAt = r.writeCount();
    host.run (10, true);
    EXPECT_EQ (r.loopMark(), before);
    EXPECT_EQ (r.writeCount(), resumedAt);
    const auto earliest =
        resumedAt + std::uint64_t (std::lround (0.03 * fs)) + std::uint64_t (r.limiter.latencySamples());
    for (int i = 0; i < 200; ++i)
    {
        host.run (1);
        const auto mark = r.loopMark();
        EXPECT_TRUE (mark == before || LoopRecorder::markStart (mark) >= earliest) << i;
    }
    EXPECT_GE (LoopRecorder::markStart (r.loopMark()), earliest);

    // Free running, the mark is the latest stretch length; without a tempo there is none.
    LoopRecorder free;
    free.prepareToPlay (fs, 1.0f);
    Host unsynced{free, engine, false, 0.5};
    unsynced.run (30);
    EXPECT_EQ (LoopRecorder::markLength (free.loopMark()), samplesPerBeat / 2);
    EXPECT_EQ (LoopRecorder::markStart (free.loopMark()), 30u * block - samplesPerBeat / 2);
    unsynced.stretchBeats = 0.0;
    unsynced.run (1);
    EXPECT_EQ (free.loopMark(), 0u);
}

TEST (LoopRecorder, MarksWholePassesOfAFrozenLoopWithoutAllocating)
{
    GrainEngine engine;
    engine.prepare (fs);
    engine.rate = 40.0f;
    GrainTransport transport;
    transport.beatsPerSample = beatsPerSample;
    transport.stretchBeats = 1.0; // a loop of half a second
    auto input = kestrune::test::pluckedPhrase (fs, 1.5);
    std::vector<float> right = input;
    const auto playEngine = [&] (size_t from, int n)
    { engine.process (input.data() + from, right.data() + from, nullptr, n, transport); };
    for (size_t s = 0; s + block <= input.size(); s += block)
        playEngine (s, block);
    engine.setFreeze (true);

    LoopRecorder r;
    r.prepareToPlay (fs, 1.0f);
    r.prepare (fs, 2.0); // a short ring, so that recording wraps
    constexpr int latency = 72;
    std::int64_t firstStart = -1;
    auto wet = kestrune::test::noise (block, 0.25f);
    int passesMarked = 0;
    for (int i = 0; i < 400; ++i)
    {
        std::fill (input.begin(), input.begin() + block, 0.0f);
        std::fill (right.begin(), right.begin() + block, 0.0f);
        playEngine (0, block);
        const auto recordBlock = [&]
        {
            r.startBlock (false, 1.0f);
            r.record (wet.data(), wet.data(), block);
            r.finishBlock (engine, block, false, 0.0, 1.0, beatsPerSample, latency);
        };
        EXPECT_NO_ALLOCATION (recordBlock());
        if (engine.freezeState() != FreezeState::looping)
            continue;
        const auto w = std::int64_t (engine.loopLength());
        const auto end = std::int64_t (r.writeCount());
        if (firstStart < 0)
            firstStart = latency - engine.loopPhase() + end;
        const auto mark = r.loopMark();
        const auto start = std::int64_t (LoopRecorder::markStart (mark));
        if (start < firstStart)
            continue;
        // A pass of the loop: it starts where the loop's phase was 0 at the output, and has left the limiter.
        ++passesMarked;
        EXPECT_EQ (LoopRecorder::markLength (mark), w);
        EXPECT_EQ (((end + latency - engine.loopPhase() - start) % w + w) % w, 0) << i;
        EXPECT_LE (start + w, end);
        EXPECT_GT (start + 2 * w, end);
    }
    EXPECT_GT (passesMarked, 100);

    // Held while a new loop is captured: the marked pass is no longer the loop that plays.
    ASSERT_NE (r.loopMark(), 0u);
    const int generation = engine.captureGeneration();
    engine.setFreeze (false);
    playEngine (0, block);
    engine.setFreeze (true);
    for (int i = 0; i < 100 && engine.captureGeneration() == generation; ++i)
    {
        r.startBlock (true, 1.0f);
        EXPECT_NE (r.loopMark(), 0u);
        playEngine (0, block);
        r.finishBlock (engine, block, false, 0.0, 1.0, beatsPerSample, latency);
    }
    EXPECT_NE (engine.captureGeneration(), generation);
    EXPECT_EQ (r.loopMark(), 0u);
}
} // namespace
