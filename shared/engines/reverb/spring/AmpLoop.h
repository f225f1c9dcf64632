#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/reverb/spring/LoopFilter.h"
#include "shared/engines/reverb/spring/StretchedAllpass.h"

#include <cstdint>

namespace qel::fx::spring
{
/** The read-position wander of an amp loop: a random value held for a while and smoothed, from a linear-congruential
    generator. */
struct HeldRandom
{
    std::uint32_t state = 0;
    int countdown = 0;
    float target = 0.0f;
    float smoothed = 0.0f;

    float next (int holdSamples, float smoothing) noexcept
    {
        if (--countdown < 1)
        {
            countdown = holdSamples;
            state = decorrelatedSeed (state);                                      // one linear-congruential step
            target = static_cast<float> (state >> 8) * (1.0f / 8388608.0f) - 1.0f; // top 24 bits onto -1..1
        }
        smoothed += (target - smoothed) * smoothing;
        return smoothed;
    }

    void restart (std::uint32_t seed) noexcept
    {
        state = seed;
        countdown = 0;
        target = smoothed = 0.0f;
    }
};

/** What every amp loop of the network shares. */
struct AmpLoopSettings
{
    float glideCoefficient = 0.0f;
    int holdSamples = 1;
    float modulationSmoothing = 1.0f;
};

/** One spring of the amp network: a feedback delay through a stretched all-pass cascade and dark loop filters, its
    read position wandering at random, with a tap half-way along the ring that feeds the network's output. cascadeB is
    the cascade being faded in after a stride change. */
struct AmpLoop
{
    DelayRing ring;
    StretchedAllpass cascadeA, cascadeB;

    float baseDelay = 2.0f;
    double currentDelay = 0.0, targetDelay = 0.0;
    double loopSeconds = 0.0;
    LoopFilter filter;
    float modulationDepth = 0.0f; // samples
    HeldRandom wander;

    /** The run a loop can take in one pass at its present delays (see chunkLength). */
    [[nodiscard]] int runFor (int n, bool fading) const noexcept;

    /** What returns from the ring through the cascades over the next n samples, into returned, and the output tap
        into tap. While fadeWeights is given, cascade B runs beside cascade A and is mixed in by those weights. The
        ring is written by closeLoops. */
    void readRun (float* returned, float* tap, const float* fadeWeights, int n, const AmpLoopSettings& settings,
                  float* scratch) noexcept;

    [[nodiscard]] int cascadeDelay() const noexcept { return cascadeA.getStages() * cascadeA.getStride(); }
    void followCurrentDelay() noexcept;

    /** Swaps the cascades at the end of a stride fade. */
    void takeCascadeB() noexcept;

    void clear() noexcept;
};
} // namespace qel::fx::spring
