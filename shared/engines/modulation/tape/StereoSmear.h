#pragma once

#include "shared/engines/dsp/Biquad.h"

#include <array>

namespace qel::fx
{
/** Widens a stereo signal by blending each side with its own chain of six all-pass sections, whose different
    corners smear the phase of the two sides apart. The share fades in and out at 12 Hz. */
class StereoSmear
{
public:
    float target = 0.0f; // share 0..1

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Takes the share without smoothing. */
    void snapToTarget() noexcept { share = target; }

    void process (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numSections = 6;
    using Chain = std::array<Biquad, numSections>;

    static float run (Chain& chain, float x) noexcept;
    void clearChains() noexcept;
    [[nodiscard]] bool chainsAreFinite() const noexcept;

    Chain leftChain, rightChain;
    float shareCoefficient = 0.0f;
    float share = 0.0f;
};
} // namespace qel::fx
