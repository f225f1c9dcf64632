#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/reverb/spring/DispersionChain.h"
#include "shared/engines/reverb/spring/LoopFilter.h"

namespace qel::fx::spring
{
/** One spring of the clean network: a feedback delay whose loop holds a dispersion chain, a low-pass blended with the
    direct signal and a shelving high-pass, with its read position swung slowly by a sine. chainB is the chain being
    faded in after a tension change. */
struct SpringLine
{
    DelayRing ring;
    DispersionChain chainA, chainB;

    LoopFilter filter;

    float baseDelay = 2.0f;                       // samples read behind the write position, before modulation
    double currentDelay = 0.0, targetDelay = 0.0; // whole loop length in samples, gliding to the target
    double loopSeconds = 0.0;

    float lfoDepth = 0.0f;     // samples
    float lfoPhase = 0.0f;     // cycles
    float lfoIncrement = 0.0f; // cycles per sample

    /** The run a loop can take in one pass at its present delays (see chunkLength). */
    [[nodiscard]] int runFor (int n, bool fading) const noexcept;

    /** What returns from the ring through the chains over the next n samples, into returned. While fadeWeights is
        given, chain B runs beside chain A and is mixed in by those weights. The ring is written by closeLoops. */
    void readRun (float* returned, const float* fadeWeights, int n, float glideCoefficient, float* scratch) noexcept;

    /** Swaps the chains at the end of a tension fade. */
    void takeChainB() noexcept;

    void followCurrentDelay() noexcept;
    void clear() noexcept;
};
} // namespace qel::fx::spring
