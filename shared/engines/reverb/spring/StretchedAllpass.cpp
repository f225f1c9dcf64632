#include "shared/engines/reverb/spring/StretchedAllpass.h"

#include "shared/engines/dsp/SilentBlock.h"
#include "shared/engines/reverb/spring/AllpassSegment.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qel::fx::spring
{
void StretchedAllpass::allocate (int stageCapacity, int largestStride)
{
    buffer.assign (static_cast<size_t> (std::max (0, stageCapacity) * std::max (1, largestStride)), 0.0f);
    stageCount = std::min (stageCount, stagesThatFit (strideLength));
    position = 0;
}

int StretchedAllpass::stagesThatFit (int stride) const noexcept
{
    return static_cast<int> (buffer.size()) / std::max (1, stride);
}

void StretchedAllpass::configure (int stages, int stride) noexcept
{
    strideLength = std::max (1, stride);
    stageCount = std::clamp (stages, 0, stagesThatFit (strideLength));
    clear();
}

void StretchedAllpass::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    position = 0;
}

bool StretchedAllpass::restsUnder (float x, float& output) const noexcept
{
    const float a = coefficient;
    float v = x;
    for (int s = 0; s < stageCount; ++s)
    {
        const float* const slots = buffer.data() + s * strideLength;
        const float old = slots[0];
        for (int l = 1; l < strideLength; ++l)
            if (! sameBits (slots[l], old))
                return false;
        // The step of passSegment.
        const float y = old * a + v;
        if (! sameBits (y, old))
            return false;
        v = old - y * a;
    }
    output = v;
    return true;
}

template <int Fused>
void StretchedAllpass::processStages (float* samples, int n, int firstStage) noexcept
{
    // The run is cut where the position wraps, so that each segment touches every slot of a stage at most once.
    // Every segment but the first starts at slot 0: at short strides there are many, and they share their slots.
    std::array<float*, Fused> firstSlots, stageSlots;
    for (int k = 0; k < Fused; ++k)
    {
        stageSlots[static_cast<size_t> (k)] = buffer.data() + (firstStage + k) * strideLength;
        firstSlots[static_cast<size_t> (k)] = stageSlots[static_cast<size_t> (k)] + position;
    }
    const float a = coefficient;
    int i = std::min (strideLength - position, n);
    passSegment (firstSlots, samples, i, a);
    while (i < n)
    {
        const int len = std::min (strideLength, n - i);
        passSegment (stageSlots, samples + i, len, a);
        i += len;
    }
}

void StretchedAllpass::process (float* samples, int n) noexcept
{
    // Four stages to a pass over the run, so that each sample is loaded and stored once for all of them.
    constexpr int fused = 4;
    int s = 0;
    for (; s + fused <= stageCount; s += fused)
        processStages<fused> (samples, n, s);
    for (; s < stageCount; ++s)
        processStages<1> (samples, n, s);

    position = (position + n) % strideLength;
}
} // namespace qel::fx::spring
