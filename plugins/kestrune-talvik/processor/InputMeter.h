#pragma once

#include <atomic>
#include <cstdint>

namespace qel::talvik
{
/** The input level and onset count that the editor's delay panel shows. The audio thread is the only writer; the
    editor reads the UI level and the strikes on the message thread. */
class InputMeter
{
public:
    /** Clears the envelope, peak, hold-off and level; the strikes keep counting. A rate that is not positive is taken
        as 44100. */
    void prepare (double sampleRate) noexcept;

    /** One block of the input; right may be null (it then reads as the left). */
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** 0 at -40 dB and below, 1 at 0 dB. */
    [[nodiscard]] float uiLevel() const noexcept { return level.load (std::memory_order_relaxed); }

    /** Onsets since construction; wraps. */
    [[nodiscard]] std::uint32_t strikes() const noexcept { return strikeCount.load (std::memory_order_relaxed); }

private:
    double sampleRate = 44100.0;
    float envelope = 0.0f;
    float decayingPeak = 0.0f;
    int holdOff = 0; // samples before another onset may count
    std::atomic<float> level{0.0f};
    std::atomic<std::uint32_t> strikeCount{0};
};
} // namespace qel::talvik
