#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/FixedCubicRead.h"
#include "shared/engines/reverb/spring/LoopFilter.h"

#include <array>

namespace qel::fx::spring
{
/** The low resonance of the amp's tank body: eight delay lines from 37 to 95 ms mixed by a Hadamard matrix, each with a
    damped loop filter and its own decay time, spread from 0.1 to 1.9 times the body's decay. */
class SpringBody
{
public:
    static constexpr int numLines = 8;

    void prepare (double sampleRate);
    void updateGains (float decaySeconds) noexcept;
    void clear() noexcept;

    /** Feeds n samples of input into the lines and writes their alternating sum to total. */
    void process (const float* input, float* total, int n) noexcept;

private:
    struct Line
    {
        DelayRing ring;
        FixedCubicRead read;
        double seconds = 0.0;
        LoopFilter filter;
    };

    std::array<Line, numLines> lines;
};
} // namespace qel::fx::spring
