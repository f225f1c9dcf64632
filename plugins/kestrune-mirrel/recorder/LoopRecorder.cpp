/*
 * Records the level-scaled, limited output into a pair of rings and packs the position of the
 * latest whole loop into one atomic mark. Within a block, startBlock notes the write count, the
 * record calls advance it, and finishBlock picks a window that fits it, so the three must run in
 * that order. Positions count samples since the last resize and become ring indices only by
 * modulo. copyLast checks such a window against the counts before and after its copy.
 */
#include "plugins/kestrune-mirrel/recorder/LoopRecorder.h"

#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel::mirrel
{
namespace
{
    constexpr double levelRampSeconds = 0.02;
    constexpr double resumeSeconds = 0.03; // after a pause, the limiter and the level settle before a mark counts
    constexpr double longestLoopSeconds = 8.0;
    constexpr int largestRing = 1 << 30;

    // Plain division truncates towards zero, while this rounds down: -100 by 400 gives -1, not 0.
    // The grid windows need that when the anchor lies after the block's end.
    std::int64_t floorDivide (std::int64_t a, std::int64_t b) noexcept
    {
        const auto q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }
} // namespace

bool LoopRecorder::prepare (double sampleRate, double seconds)
{
    const double fs = fx::usableSampleRate (sampleRate);
    const double wanted = std::ceil (fs * seconds);
    // At 48 kHz, 18 seconds give 864000 samples. The clamp comes before the cast, so a huge
    // product cannot overflow the int.
    const int length = std::isfinite (wanted) ? int (std::clamp (wanted, 1.0, double (largestRing))) : 1;

    // A copy in progress keeps the rings it reads until it is done.
    const juce::ScopedLock hold (ringLock);
    if (fs == rate.load() && length == ringLength.load())
        return true;

    left = std::make_unique<std::atomic<float>[]> (size_t (length));
    right = std::make_unique<std::atomic<float>[]> (size_t (length));
    ringLength.store (length, std::memory_order_release);
    rate.store (fs);
    written.store (0, std::memory_order_release);
    reserved.store (0, std::memory_order_release);
    // A mark of 0 has length 0, which the export takes as no loop.
    mark.store (0, std::memory_order_release);
    return false;
}

void LoopRecorder::prepareToPlay (double sampleRate, float levelGain)
{
    const bool kept = prepare (sampleRate, recordSeconds);
    level.reset (rate.load(), levelRampSeconds);
    level.setCurrentAndTargetValue (levelGain);
    limiter.prepare (rate.load());
    loopStart = -1;
    // Both are sample positions, so they keep their meaning only while the write count carries on.
    if (! kept)
        gridAnchor = resumePoint = -1;
}

void LoopRecorder::startBlock (bool pause, float levelGain) noexcept
{
    paused = pause;
    blockStart = std::int64_t (written.load (std::memory_order_relaxed));
    level.setTargetValue (levelGain);
}

void LoopRecorder::record (const float* inLeft, const float* inRight, int numSamples) noexcept
{
    const int length = ringLength.load (std::memory_order_relaxed);
    if (paused || length < 1 || numSamples < 1 || inLeft == nullptr)
        return;
    if (inRight == nullptr)
        inRight = inLeft;

    const auto count = written.load (std::memory_order_relaxed);
    // Each sample below is stored with release order, so a copy that reads a sample written below also sees this
    // reservation, and so knows the sample may be new.
    reserved.store (count + std::uint64_t (numSamples), std::memory_order_relaxed);

    constexpr int chunkLength = 64;
    std::array<float, chunkLength> l{}, r{};
    // Sample n lives at n % length, the rule copyLast follows too: with 864000 samples, number
    // 864010 goes to index 10.
    auto position = int (count % std::uint64_t (length));
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (chunkLength, numSamples - done);
        for (int i = 0; i < n; ++i)
        {
            // One gain step serves both sides; a second getNextValue for the right would run the
            // ramp at double speed.
            const float gain = level.getNextValue();
            l[size_t (i)] = gain * fx::finiteOrZero (inLeft[done + i]);
            r[size_t (i)] = gain * fx::finiteOrZero (inRight[done + i]);
        }
        limiter.process (l.data(), r.data(), n);
        for (int i = 0; i < n; ++i)
        {
            left[size_t (position)].store (l[size_t (i)], std::memory_order_release);
            right[size_t (position)].store (r[size_t (i)], std::memory_order_release);
            if (++position == length)
                position = 0;
        }
        done += n;
    }
    // Published after the samples, so a reader that acquires this count also sees the samples
    // below it.
    written.store (count + std::uint64_t (numSamples), std::memory_order_release);
}

void LoopRecorder::finishBlock (const GrainEngine& engine, int numSamples, bool synced, double beat,
                                double stretchBeats, double beatsPerSample, int latency) noexcept
{
    if (! paused)
    {
        // At 48 kHz this lies 1440 samples plus the limiter's latency after the block's start.
        if (wasPaused)
            resumePoint = blockStart + std::llround (resumeSeconds * rate.load()) + limiter.latencySamples();
        blockStep (engine, numSamples, synced, beat, stretchBeats, beatsPerSample, latency);
    }
    else if (engine.captureGeneration() != followedGeneration)
        mark.store (0, std::memory_order_release);
    wasPaused = paused;
}

void LoopRecorder::blockStep (const GrainEngine& engine, int numSamples, bool synced, double beat, double stretchBeats,
                              double beatsPerSample, int latency) noexcept
{
    engineGeneration = engine.captureGeneration();
    // Expects the block's record calls to have added numSamples in total; the windows below are
    // chosen against this end.
    const std::int64_t blockEnd = blockStart + numSamples;
    const auto longest = std::max<std::int64_t> (1, std::llround (longestLoopSeconds * rate.load()));

    std::int64_t loopLength = 0;
    if (engine.freezeState() == FreezeState::looping && engine.loopLength() >= 1)
    {
        // loopStart is set once per run of looping blocks. With the block's end at 10000, latency
        // 100 and phase 50, the pass then playing starts at 10050 in the recording.
        loopLength = engine.loopLength();
        if (loopStart < 0)
            loopStart = latency - engine.loopPhase() + blockEnd;
    }
    else
        loopStart = -1;

    std::int64_t stretchSamples = 0;
    // Four beats at 120 BPM and 48 kHz come to 96000 samples, under the cap of 384000.
    if (beatsPerSample > 0.0 && stretchBeats > 0.0)
        stretchSamples = std::clamp<std::int64_t> (std::llround (stretchBeats / beatsPerSample), 1, longest);
    const auto span = loopLength > 0 ? loopLength : stretchSamples;

    if (span < 1)
    {
        // While a resume is still pending, the earlier mark stays.
        if (resumePoint < 0)
        {
            followedGeneration = engineGeneration;
            mark.store (0, std::memory_order_release);
        }
        return;
    }

    if (synced && stretchSamples > 0)
    {
        // With a stretch of 4 beats and a block from beat 7.99 to 8.01, the line is beat 8, 0.01
        // beats after the block's start. The anchor outlives the block, so later blocks without
        // sync stay on the same grid.
        const double gridLine = std::floor ((beat + numSamples * beatsPerSample) / stretchBeats) * stretchBeats;
        gridAnchor = latency + std::llround ((gridLine - beat) / beatsPerSample) + blockStart;
    }

    if (gridAnchor < 0)
    {
        if (loopLength > 0)
        {
            // The latest whole pass of the loop that has left the limiter by the end of this block.
            auto p = latency - engine.loopPhase() + blockEnd;
            // With a loop of 400, 10050 steps back to 9650, a pass still in progress, and then to
            // 9250, whose pass ends at 9650 and is whole.
            while (p > blockEnd)
                p -= loopLength;
            p -= loopLength;
            // An earlier pass would reach back before the loop began. Until one whole pass exists,
            // the last `span` samples are marked instead.
            if (loopStart <= p)
            {
                setLoopMark (p, loopLength);
                return;
            }
        }
        setLoopMark (blockEnd - span, span);
        return;
    }

    // The latest window on the grid through the anchor that ends by the end of this block.
    const auto start = gridAnchor + span * floorDivide (blockEnd - gridAnchor, span) - span;
    // Anchor 1000, span 400 and block end 2300 give 1800 to 2200. Block end 900 gives 200 to 600,
    // where truncation would give 600 to 1000, past the end.
    setLoopMark (start, span);
}

void LoopRecorder::setLoopMark (std::int64_t start, std::int64_t length) noexcept
{
    // A refused window leaves the old mark and followedGeneration alone, so a pause can still
    // notice a new capture. The first accepted window ends the wait.
    if (resumePoint >= 0 && start < resumePoint)
        return;
    resumePoint = -1;
    followedGeneration = engineGeneration;
    storeMark (start, length);
}

void LoopRecorder::storeMark (std::int64_t start, std::int64_t length) noexcept
{
    // The window is longer than what has been recorded so far.
    if (start < 0)
    {
        mark.store (0, std::memory_order_release);
        return;
    }
    // Start and length share one word, so a single load never mixes two marks. The length is
    // clamped to 24 bits because the shift by 40 would drop higher ones.
    const auto bits = (std::uint64_t (std::clamp<std::int64_t> (length, 0, std::int64_t (longestMark))) << startBits) |
                      (std::uint64_t (start) & ((1ull << startBits) - 1));
    mark.store (bits, std::memory_order_release);
}

bool LoopRecorder::copyLast (std::uint64_t start, int length, juce::AudioBuffer<float>& out, double* recordedRate) const
{
    if (length < 1)
        return false;
    const juce::ScopedLock hold (ringLock);
    const int capacity = ringLength.load (std::memory_order_acquire);
    if (capacity < 1 || length > capacity)
        return false;

    const auto end = start + std::uint64_t (length);
    // The written count is tested first: once the window ends within it, `reserved` is not below
    // `start` and the unsigned subtraction cannot wrap. With a capacity of 864000, a window from
    // 100000 lasts until `reserved` passes 964000.
    if (end > written.load (std::memory_order_acquire) ||
        reserved.load (std::memory_order_acquire) - start > std::uint64_t (capacity))
        return false;

    // Filled apart from `out`, so a failed second check leaves the caller's buffer as it was.
    juce::AudioBuffer<float> copy (2, length);
    auto* l = copy.getWritePointer (0);
    auto* r = copy.getWritePointer (1);
    auto position = size_t (start % std::uint64_t (capacity));
    for (int k = 0; k < length; ++k)
    {
        l[k] = left[position].load (std::memory_order_acquire);
        r[k] = right[position].load (std::memory_order_acquire);
        if (++position == size_t (capacity))
            position = 0;
    }

    // The ring may have overtaken the copy: the samples read are valid only if nothing wrote over them meanwhile.
    // Every sample was loaded with acquire order, so this load cannot come before them, and a sample that is
    // newer than the copy brings its reservation with it.
    if (reserved.load (std::memory_order_relaxed) - start > std::uint64_t (capacity))
        return false;
    out = std::move (copy);
    // Still under the ring lock, so no prepare can change the rate between the copy and this load.
    if (recordedRate != nullptr)
        *recordedRate = rate.load();
    return true;
}
} // namespace qel::mirrel
