#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace qel::fx
{
/** A mono copy of the signal right after the active EQ, kept in a ring for the EQ spectrum view.

    The audio thread is the only writer of the ring, the write count and the sample rate (`prepare`, `push`). The
    editor owns the open switch and copies the newest samples without a lock; all of these are atomics, so a
    reader sees at worst a frame that overlaps samples written while it copies. */
class SpectrumCapture
{
public:
    static constexpr int ringSize = 8192;
    static constexpr std::uint32_t ringMask = ringSize - 1;

    /** Stores the rate the captured signal runs at; the ring and the write count are kept. */
    void prepare (double sampleRate) noexcept;

    /** Captures (left + right) / 2, or left alone when right is null; nothing while the capture is closed. */
    void captureSpectrum (const float* left, const float* right, int numSamples) noexcept;

    /** Nothing is captured while the switch is off; the editor switches it. */
    void setOpen (bool shouldCapture) noexcept { open.store (shouldCapture, std::memory_order_relaxed); }
    [[nodiscard]] bool isOpen() const noexcept { return open.load (std::memory_order_relaxed); }

    /** Counts every stored sample and wraps; slot of sample k is k & ringMask. */
    [[nodiscard]] std::uint32_t writeCount() const noexcept { return written.load (std::memory_order_acquire); }

    /** Copies the newest count stored samples, oldest first (the count is read once); count is limited to the
        ring size. */
    void copyNewest (float* destination, int count) const noexcept;

    [[nodiscard]] double sampleRate() const noexcept { return rate.load (std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, ringSize> ring{};
    std::atomic<std::uint32_t> written{0};
    std::atomic<bool> open{false};
    std::atomic<double> rate{44100.0};
};
} // namespace qel::fx
