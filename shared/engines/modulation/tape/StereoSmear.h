#pragma once

#include "shared/engines/dsp/StereoLaneFilters.h"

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
    static constexpr std::size_t numSections = 6;

    /** Both chains one section after the other: the left side in lane 0, the right in lane 1. */
    FloatLanes run (FloatLanes x) noexcept;
    void clearChains() noexcept;
    [[nodiscard]] bool chainsAreFinite() const noexcept;

    std::array<LaneBiquad, numSections> chains;
    std::array<LaneBiquad::Coefficients, numSections> coefficients{};
    float shareCoefficient = 0.0f;
    float share = 0.0f;
};
} // namespace qel::fx
