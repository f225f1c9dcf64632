#pragma once

#include "plugins/kestrune-mirrel/limiter/LookaheadLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace qel::mirrel
{
class GrainEngine;

/** Keeps the last seconds of the wet output in a stereo ring and marks in it the latest whole loop: the frozen loop
    while one plays, otherwise the latest window of the stretch length on the host's beat grid. The export reads the
    mark and copies the loop out on the message thread.

    The audio thread writes the rings, the write count and the mark; the samples, the count and the mark are atomics,
    so the export can read them while they are written and check the window against the count before and after its
    copy. Only prepare and copyLast take the ring lock, which the audio thread's record never needs: a prepare that
    resizes the rings waits for a copy in progress. */
class LoopRecorder
{
public:
    static constexpr double recordSeconds = 18.0;
    static constexpr std::uint64_t longestMark = 16777215; // samples, the 24 bits above the start
    static constexpr int startBits = 40;

    /** Set by the owner before prepareToPlay, like the output limiter's. */
    LookaheadLimiter limiter;

    /** Sizes the rings for `seconds` at the rate; true when nothing changed, false when they were resized and
        cleared (write count and mark 0). */
    bool prepare (double sampleRate, double seconds);

    /** From prepareToPlay: the rings for 18 seconds, the level settled at `levelGain`, the limiter prepared, the
        loop start forgotten, and after a resize the grid anchor and the resume point too. */
    void prepareToPlay (double sampleRate, float levelGain);

    /** From releaseResources. */
    void reset() noexcept { limiter.reset(); }

    //==================================================================================================================
    // Audio thread, every block.

    /** Before the sub-blocks: whether recording pauses this block, and the level it records at. */
    void startBlock (bool pause, float levelGain) noexcept;

    /** Per sub-block; nothing while paused. The level, then the limiter, then into the rings. A null right records
        left. */
    void record (const float* left, const float* right, int numSamples) noexcept;

    /** After the sub-blocks: a resume after a pause waits out the limiter and 30 ms; the mark follows the engine's
        loop or the beat grid; a paused recorder drops its mark when the engine captures a new loop. */
    void finishBlock (const GrainEngine& engine, int numSamples, bool synced, double beat, double stretchBeats,
                      double beatsPerSample, int latency) noexcept;

    /** The marking step of finishBlock. */
    void blockStep (const GrainEngine& engine, int numSamples, bool synced, double beat, double stretchBeats,
                    double beatsPerSample, int latency) noexcept;
    void setLoopMark (std::int64_t start, std::int64_t length) noexcept;

    //==================================================================================================================
    // Any thread.

    /** Copies samples [start, start + length) of both rings, oldest first, into `out` (two channels, replaced only
        on success), and the rate they were recorded at into `recordedRate` when given. Fails when the window is
        empty, longer than the rings, not yet complete or already overwritten, before or during the copy. */
    bool copyLast (std::uint64_t start, int length, juce::AudioBuffer<float>& out,
                   double* recordedRate = nullptr) const;

    [[nodiscard]] std::uint64_t loopMark() const noexcept { return mark.load (std::memory_order_acquire); }
    [[nodiscard]] std::uint64_t writeCount() const noexcept { return written.load (std::memory_order_acquire); }
    [[nodiscard]] double sampleRate() const noexcept { return rate.load (std::memory_order_relaxed); }
    [[nodiscard]] int capacity() const noexcept { return ringLength.load (std::memory_order_acquire); }

    [[nodiscard]] static std::uint64_t markStart (std::uint64_t m) noexcept { return m & ((1ull << startBits) - 1); }
    [[nodiscard]] static int markLength (std::uint64_t m) noexcept { return int (m >> startBits); }

private:
    void storeMark (std::int64_t start, std::int64_t length) noexcept;

    std::atomic<double> rate{0.0};
    std::unique_ptr<std::atomic<float>[]> left, right;
    std::atomic<int> ringLength{0};
    mutable juce::CriticalSection ringLock; // prepare and copyLast only
    std::atomic<std::uint64_t> written{0};  // samples in the rings
    std::atomic<std::uint64_t> reserved{0}; // the same, plus the samples of a record call in progress
    std::atomic<std::uint64_t> mark{0};

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level{1.0f};
    bool paused = false, wasPaused = false;
    std::int64_t blockStart = 0;
    std::int64_t loopStart = -1, gridAnchor = -1, resumePoint = -1;
    int followedGeneration = 0;
    int engineGeneration = 0; // as of the latest block step
};
} // namespace qel::mirrel
