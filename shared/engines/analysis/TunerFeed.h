#pragma once

#include "shared/engines/dsp/Biquad.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qel::fx
{
/** A decimated, low-passed mono copy of a signal, kept in a ring for pitch analysis at about 11 kHz.

    The audio thread is the only writer (`prepare`, `push`). A reader on another thread (the header tuner) reads the
    write count, the ring and the decimated rate, and owns the enabled switch and the analysis marker; all of these
    are atomics, so a reader sees at worst a frame that overlaps samples written while it copies. */
class TunerFeed
{
public:
    static constexpr int ringSize = 8192;
    static constexpr std::uint32_t ringMask = ringSize - 1;

    TunerFeed() noexcept;

    /** Chooses the decimation and designs the low-pass; the ring, the write count and the switch are kept. */
    void prepare (double sampleRate) noexcept;

    /** Captures (left + right) / 2, or left alone when right is null; nothing while the feed is disabled. */
    void push (const float* left, const float* right, int numSamples) noexcept;

    /** Nothing is captured while the feed is disabled; its owner switches it. */
    void setEnabled (bool shouldCapture) noexcept { enabled.store (shouldCapture, std::memory_order_relaxed); }
    [[nodiscard]] bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }

    /** Counts every stored sample and wraps; slot of sample k is k & ringMask. */
    [[nodiscard]] std::uint32_t writeCount() const noexcept { return written.load (std::memory_order_acquire); }

    /** A write count noted by the reader when it starts, so that it can wait for fresh samples. */
    [[nodiscard]] std::uint32_t analysisMarker() const noexcept { return marker.load (std::memory_order_relaxed); }
    void setAnalysisMarker (std::uint32_t count) noexcept { marker.store (count, std::memory_order_relaxed); }
    [[nodiscard]] std::uint32_t samplesSinceMarker() const noexcept { return writeCount() - analysisMarker(); }

    /** The stored sample with write count k (masked into the ring). */
    [[nodiscard]] float sampleAt (std::uint32_t k) const noexcept
    {
        return ring[k & ringMask].load (std::memory_order_relaxed);
    }

    /** Copies the newest count stored samples, oldest first; count is limited to the ring size. */
    void copyNewest (float* destination, int count) const noexcept;

    [[nodiscard]] int decimation() const noexcept { return decimationFactor.load (std::memory_order_relaxed); }
    [[nodiscard]] double decimatedRate() const noexcept { return rate.load (std::memory_order_relaxed); }

private:
    BiquadChain<2> lowPass;
    int counter = 0;

    std::array<std::atomic<float>, ringSize> ring{};
    std::atomic<std::uint32_t> written{0};
    std::atomic<std::uint32_t> marker{0};
    std::atomic<bool> enabled{false};
    std::atomic<int> decimationFactor{4};
    std::atomic<double> rate{11025.0};
};
} // namespace qel::fx
