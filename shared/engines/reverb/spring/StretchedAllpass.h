#pragma once

#include <vector>

namespace qel::fx::spring
{
/** A cascade of all-pass stages stretched by a stride G: each stage is (z^-G - a) / (1 - a z^-G). Below fs / (2 G) its
    delay rises steadily with frequency, so that a click comes out as a long chirp; above it the response repeats,
    which is why its owners band-limit what they feed it. The stages share one buffer, stage s using the slots
    s G .. s G + G - 1, and one position that steps through them. */
class StretchedAllpass
{
public:
    /** Allocates room for stageCapacity stages at the largest stride; zeroed. */
    void allocate (int stageCapacity, int largestStride);

    /** Sets the stage count and stride, limited to what the buffer holds, and clears the stages. */
    void configure (int stages, int stride) noexcept;

    void clear() noexcept;

    /** Passes n samples through every stage, in place. The position advances even when there are no stages. */
    void process (float* samples, int n) noexcept;

    /** Whether a steady input x leaves every stage as it stands: each stage holds one value in all its slots, and a
        step with x gives that value back. Then every sample comes out as output, and process is passRest. */
    [[nodiscard]] bool restsUnder (float x, float& output) const noexcept;

    /** process for n samples of the steady input under which the stages rest: only the position moves on. */
    void passRest (int n) noexcept { position = (position + n) % strideLength; }

    void setCoefficient (float a) noexcept { coefficient = a; }
    [[nodiscard]] float getCoefficient() const noexcept { return coefficient; }

    /** How many stages fit at a stride. */
    [[nodiscard]] int stagesThatFit (int stride) const noexcept;

    [[nodiscard]] int getStages() const noexcept { return stageCount; }
    [[nodiscard]] int getStride() const noexcept { return strideLength; }

private:
    template <int Fused>
    void processStages (float* samples, int n, int firstStage) noexcept;

    std::vector<float> buffer;
    int stageCount = 0;
    int strideLength = 1;
    int position = 0;
    float coefficient = -0.3f;
};
} // namespace qel::fx::spring
