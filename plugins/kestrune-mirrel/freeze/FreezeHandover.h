#pragma once

#include "plugins/kestrune-mirrel/freeze/FreezeLoop.h"

#include <atomic>
#include <cstdint>

namespace qel::mirrel
{
class GrainEngine;

/** Reserves room in a snapshot for the engine's sizes (spawn records, ring, envelope, classes), so that a capture on
    the audio thread never allocates. It only reserves: a loop already held, such as one restored before the first
    prepare, stays as it is. */
void sizeFreezeSnapshot (FreezeLoop& snapshot, const GrainEngine& engine);

/** Passes the frozen loop between the audio thread, which only ever tries its lock, and the state, which waits. */
class FreezeHandover
{
public:
    FreezeLoop snapshot;
    bool snapshotValid = false;
    int appliedGeneration = 0;
    bool applied = false;
    std::atomic<bool> restorePending{false};
    std::atomic<double> anchorBeat{-1.0};
    bool realign = false;
    std::atomic<std::int32_t> savedLoopPhase{-1};
    bool held = false;
    double expectedBeat = -1.0;

    /** From prepareToPlay, after the engine was prepared: resamples a held loop to the new rate and reserves room. */
    void prepare (const GrainEngine& engine, double sampleRate);

    /** Audio thread, end of every block: copies a new or completed capture out of the engine. The ring goes out in
        pieces over copyOutSeconds of audio, into a copy of its own that takes the snapshot's place once it is
        whole, so that no block carries a whole copy and the snapshot is never half old and half new. */
    void captureStep (const GrainEngine& engine, bool freezeOn, bool synced, double beatAtBlockEnd,
                      double beatsPerSample) noexcept;

    /** Audio thread: one compare-exchange, no waiting. */
    [[nodiscard]] bool tryLock() noexcept;
    /** Other threads: 20 tries at once, then a zero-length sleep between tries. */
    void lock() noexcept;
    void unlock() noexcept { lockWord.exchange (0, std::memory_order_release); }

    static constexpr double copyOutSeconds = 0.04;

private:
    void copyOut (const GrainEngine& engine, std::int64_t previousStepAt) noexcept;

    std::atomic<std::int32_t> lockWord{0};
    FreezeLoop staging;           // the copy out in progress
    int stagingAt = -1;           // the next ring sample it takes; -1 while no copy is in progress
    int stagingGeneration = 0;    // the capture it copies
    bool stagingComplete = false; // the frozen ring had stopped taking input when the copy began
    std::int64_t lastStepAt = -1; // the engine's sample count at the previous step, -1 before the first
};
} // namespace qel::mirrel
