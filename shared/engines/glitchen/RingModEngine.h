#pragma once

#include "shared/engines/dsp/StateVariable.h"

#include <array>

namespace qel::fx
{
/** Multiplies the input by a sine carrier that can wobble, be rectified or give way to an octave-up signal, then
    darkens the result with a state-variable low-pass. Both channels share one carrier. */
class RingModEngine
{
public:
    RingModEngine() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Knob values in percent (rectify -100..100) and the mode choice (1 = Octave, otherwise Wobble). */
    void setKnobs (float frequencyPercent, float tweakPercent, float lowPassPercent, float rectifyPercent,
                   float modeChoice) noexcept;

    void process (float* left, float* right, int numSamples) noexcept;

private:
    struct Channel
    {
        StateVariableLowPass lowPass;
        float previousAbs = 0.0f;
        float octaveHighPass = 0.0f;

        float octaveUp (float x) noexcept;
    };

    void controlStep() noexcept;

    double sampleRate = 44100.0;
    float frequencyTarget = 125.0f, frequency = 125.0f; // Hz
    float lowPassTarget = 20000.0f, lowPass = 20000.0f; // Hz
    float rectifyTarget = 0.0f, rectify = 0.0f;         // -1..1
    float smoothing = 1.0f;
    float tweak = 0.0f; // wobble depth or octave blend, 0..1
    bool octaveMode = false;
    float carrierPhase = 0.0f, wobblePhase = 0.0f; // cycles
    SvfCoefficients lowPassCoefficients;
    int counter = 0;
    std::array<Channel, 2> channels;
};
} // namespace qel::fx
