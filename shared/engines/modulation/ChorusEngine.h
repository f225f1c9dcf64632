#pragma once

#include "shared/engines/dsp/MirroredRing.h"
#include "shared/engines/dsp/OnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::fx
{
/** A four-voice chorus on the mono sum: two swept taps per side, with different base delays on the two sides so
    that even a mono input comes out wide, band-limited to about 100 Hz..9 kHz. */
class ChorusEngine
{
public:
    float rate = 0.5f;  // Hz, 0.05..8
    float depth = 2.5f; // sweep in milliseconds, 0..5
    float phase = 0.0f; // lead of the right side's sweep, in cycles 0..0.33

    void prepare (double sampleRate);
    void reset() noexcept;

    /** inRight may equal inLeft. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

private:
    /** A side's band limit: the lows below 100 Hz and the highs above 9 kHz of the voices are taken off. */
    struct SideFilter
    {
        OnePole highPass, lowPass;

        float process (float x, float highPassCoefficient, float lowPassCoefficient) noexcept
        {
            return lowPass.process (highPass.highPass (x, highPassCoefficient), lowPassCoefficient);
        }

        /** process (0) for each of n samples, into out. */
        void processSilence (float* out, int n, float highPassCoefficient, float lowPassCoefficient) noexcept;
    };

    static constexpr int chunkSize = 64;

    /** The four tap delays of the next numSamples samples, in samples; advances the LFO and the ramps. */
    void sweep (int numSamples) noexcept;
    /** Advances the LFO and the ramps over numSamples samples exactly as sweep does, without the taps. */
    void sweepUnheard (int numSamples) noexcept;
    void turnLfo (double step) noexcept;
    /** A chunk of silent input while the ring holds only silence: n samples into each output. */
    void processUnheard (float* outLeft, float* outRight, int n) noexcept;

    double sampleRate = 44100.0;
    double lfoPhase = 0.0;
    juce::SmoothedValue<float> rateRamp, depthRamp, phaseRamp;
    bool jumpRamps = true;

    // The four voices all read the mono sum, so they share one ring, and are read together.
    MirroredRing voices;
    // How many of the ring's newest samples are known to be +0 (those of wholly silent chunks), up to its length.
    int silentWrites = 0;
    std::array<float, 2> leftBaseDelays{};              // samples
    std::array<float, 2> rightBaseDelays{};             // samples
    std::array<std::array<float, 4>, chunkSize> taps{}; // delays in samples: left 1, left 2, right 1, right 2

    float highPassCoefficient = 0.0f;
    float lowPassCoefficient = 0.0f;
    SideFilter leftFilter, rightFilter;
};
} // namespace qel::fx
