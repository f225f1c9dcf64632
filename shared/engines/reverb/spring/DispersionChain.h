#pragma once

#include <array>
#include <vector>

namespace qel::fx::spring
{
/** Twelve short all-pass stages of spread lengths in series: the dispersion that makes a spring line chirp. Each stage
    is (z^-M - a) / (1 - a z^-M) with its own length M; the lengths run from 0.64 to 1.36 times a base. */
class DispersionChain
{
public:
    static constexpr int numStages = 12;
    static constexpr double spread = 0.36;

    /** Allocates every stage for the longest base any tension asks for; the buffers are zeroed. */
    void allocate (double longestBaseSamples);

    /** The stage lengths for a base length in samples, each within its buffer; positions go back to 0. */
    void setLengths (double baseSamples) noexcept;

    void clear() noexcept;

    /** Passes n samples through the stages, in place. */
    void process (float* samples, int n) noexcept;

    void setCoefficient (float a) noexcept { coefficient = a; }
    [[nodiscard]] float getCoefficient() const noexcept { return coefficient; }

    /** The sum of the stage lengths in samples. */
    [[nodiscard]] int getTotalDelay() const noexcept { return totalDelay; }

    /** The length of stage i (0..11) for a base length, before it is limited to a buffer. */
    [[nodiscard]] static int stageLength (int i, double baseSamples) noexcept;

private:
    std::vector<float> pool;
    std::array<int, numStages> offset{}, capacity{}, length{}, position{};
    int totalDelay = 0;
    float coefficient = -0.62f;
};
} // namespace qel::fx::spring
