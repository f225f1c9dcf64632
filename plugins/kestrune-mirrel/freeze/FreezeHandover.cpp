#include "plugins/kestrune-mirrel/freeze/FreezeHandover.h"

#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace qel::mirrel
{
namespace
{
    /** Room for at least capacity elements, every page of it written once: memory that is only reserved is mapped
        at its first write, and the first capture on the audio thread would pay for that. What the vector holds
        stays as it is. */
    template <typename Vector>
    void reserveWritten (Vector& v, size_t capacity)
    {
        const size_t size = v.size();
        v.reserve (capacity);
        v.resize (v.capacity());
        v.resize (size);
    }
} // namespace

void sizeFreezeSnapshot (FreezeLoop& snapshot, const GrainEngine& engine)
{
    reserveWritten (snapshot.spawns, GrainEngine::spawnHistoryLength);
    reserveWritten (snapshot.buffer, static_cast<size_t> (engine.ringLength()));
    reserveWritten (snapshot.envelope, static_cast<size_t> (engine.blockCount()));
    reserveWritten (snapshot.classes, static_cast<size_t> (engine.blockCount()));
}

bool FreezeHandover::tryLock() noexcept
{
    std::int32_t expected = 0;
    return lockWord.compare_exchange_strong (expected, 1, std::memory_order_acquire);
}

void FreezeHandover::lock() noexcept
{
    for (int tries = 0;; ++tries)
    {
        if (tryLock())
            return;
        if (tries >= 20)
            std::this_thread::sleep_for (std::chrono::milliseconds (0));
    }
}

void FreezeHandover::prepare (const GrainEngine& engine, double sampleRate)
{
    lock();
    if (snapshotValid && snapshot.sampleRate > 0.0 && snapshot.sampleRate != sampleRate)
    {
        FreezeLoop resampled;
        const double oldRate = snapshot.sampleRate;
        if (GrainEngine::restoreFreezeLoop (snapshot, sampleRate, resampled))
        {
            snapshot = std::move (resampled);
            const auto phase = savedLoopPhase.load();
            if (phase >= 0)
                savedLoopPhase.store (static_cast<std::int32_t> (std::lround (phase * sampleRate / oldRate)));
        }
        else
            snapshotValid = false;
    }
    sizeFreezeSnapshot (snapshot, engine);
    // The copy out's own loop has the ring's size from the start, and so has a snapshot that holds no loop, which
    // becomes the next copy's after the swap: the audio thread never has to clear one.
    sizeFreezeSnapshot (staging, engine);
    const auto ring = static_cast<size_t> (engine.ringLength());
    staging.buffer.resize (ring);
    if (! snapshotValid)
        snapshot.buffer.resize (ring);
    stagingAt = -1;
    if (snapshotValid)
        restorePending.store (true);
    unlock();
}

void FreezeHandover::captureStep (const GrainEngine& engine, bool freezeOn, bool synced, double beat,
                                  double beatsPerSample) noexcept
{
    expectedBeat = synced ? beat : -1.0;
    const std::int64_t previousStepAt = std::exchange (lastStepAt, engine.samplesProcessed());
    if (! freezeOn || restorePending.load())
        stagingAt = -1;
    if (! freezeOn)
    {
        if (! restorePending.load() && tryLock())
        {
            snapshotValid = false;
            unlock();
        }
        realign = false;
        anchorBeat.store (-1.0);
        return;
    }
    if (restorePending.load())
        return;

    const bool looping = engine.freezeState() == FreezeState::looping;
    const bool newCapture = looping && engine.loopLength() >= 1 && engine.captureGeneration() != appliedGeneration;
    // The block that captured has just copied the whole ring into the loop; its copy out waits for the next block,
    // so that no one block carries both copies.
    const bool capturedInThisBlock = newCapture && previousStepAt >= 0 && engine.captureSample() >= previousStepAt;
    const bool due =
        (newCapture && ! capturedInThisBlock) || (looping && engine.samplesStillToCopy() == 0 && ! applied);
    if (due && stagingAt < 0 && engine.captureFreezeLoop (staging, false))
    {
        stagingAt = 0;
        stagingGeneration = engine.captureGeneration();
        stagingComplete = engine.samplesStillToCopy() == 0;
    }
    if (stagingAt >= 0)
        copyOut (engine, previousStepAt);

    const int w = engine.loopLength();
    if (looping && w > 0 && synced && ! held && beatsPerSample > 0.0)
    {
        const double span = w * beatsPerSample;
        double anchor = std::fmod (beat - engine.loopPhase() * beatsPerSample, span);
        if (anchor < 0.0)
            anchor += span;
        anchorBeat.store (anchor);
    }
}

void FreezeHandover::copyOut (const GrainEngine& engine, std::int64_t previousStepAt) noexcept
{
    if (engine.freezeState() != FreezeState::looping || engine.captureGeneration() != stagingGeneration)
    {
        stagingAt = -1; // a newer capture, or a restored loop, has taken the ring
        return;
    }
    // A piece a block, as many samples as make the whole ring in copyOutSeconds of audio; before the first step the
    // block's length is not known, and the ring goes at once.
    const int ring = engine.ringLength();
    const auto blockSamples = previousStepAt >= 0 ? engine.samplesProcessed() - previousStepAt : std::int64_t{0};
    const double piece = blockSamples > 0 ? std::ceil (static_cast<double> (ring) * static_cast<double> (blockSamples) /
                                                       (copyOutSeconds * engine.sampleRate()))
                                          : static_cast<double> (ring);
    stagingAt =
        engine.copyFrozenSamples (staging, stagingAt, static_cast<int> (std::clamp (piece, 1.0, double (ring))));
    if (stagingAt < ring || ! tryLock())
        return;
    // A state restored since this step began holds the lock first or has asked for its loop by now: it keeps its
    // place.
    if (! restorePending.load())
    {
        if (stagingGeneration != appliedGeneration)
            anchorBeat.store (-1.0);
        std::swap (snapshot, staging);
        snapshotValid = true;
        applied = stagingComplete;
        appliedGeneration = stagingGeneration;
    }
    unlock();
    stagingAt = -1;
}
} // namespace qel::mirrel
