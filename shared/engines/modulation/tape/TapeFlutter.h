#pragma once

#include "shared/engines/dsp/StereoMirroredRing.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <array>
#include <cstdint>

namespace qel::fx
{
/** A slow pitch wobble of tape transport: a short delay swept by a 2 Hz sine whose speed wanders randomly by about
    2 %. At amount 0 it is a pure delay of its base delay (82 samples at 44.1 kHz), which owners report as latency. */
class TapeFlutter
{
public:
    float amount = 0.0f; // 0..1, smoothed at 12 Hz

    /** Sizes the rings (allocates), takes the amount without smoothing and resets. */
    void prepare (double sampleRate);
    void reset() noexcept;

    /** In place; right may be null. Both channels share one sweep. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** The delay at rest, in whole samples: round (1.85 ms × fs). */
    [[nodiscard]] int getBaseDelaySamples() const noexcept { return static_cast<int> (baseDelay); }

private:
    static constexpr std::uint32_t noiseSeed = 0x2545f491u;
    static constexpr int chunk = 64; // samples whose delays are worked out before the rings run

    /** The shared delay of the next sample, in samples. */
    float nextDelay() noexcept;
    /** One frame through the ring: written, then read at the delay. */
    std::array<float, 2> step (float left, float right, float delay) noexcept;

    double sampleRate = 44100.0;
    StereoMirroredRing ring; // both channels, read at the one sweep
    float amountCoefficient = 0.0f;
    double lfoIncrement = 2.0 / 44100.0; // cycles per sample of the 2 Hz sweep
    float wanderCoefficient = 0.0f;
    float wanderScale = 0.0f; // unit-variance factor of the wander low-pass
    float depth = 0.0f;       // samples of sweep at amount 1
    float baseDelay = 0.0f;   // whole samples
    float limit = 0.0f;       // largest sweep, keeping the delay well above 0

    float smoothedAmount = 0.0f;
    double phase = 0.0;
    float wander = 0.0f;
    Xorshift32 noise{noiseSeed};
};
} // namespace qel::fx
