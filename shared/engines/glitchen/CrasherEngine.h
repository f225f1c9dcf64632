#pragma once

#include "shared/engines/dsp/StateVariable.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <array>

namespace qel::fx
{
/** Sample-rate and bit-depth reducer: holds each input sample for a number of samples (optionally with random
    variation of the hold length), quantises the held value and smooths the steps with a low-pass. A second low-pass
    in front of the hold limits aliasing. */
class CrasherEngine
{
public:
    static constexpr int maximumHold = 512; // samples

    CrasherEngine() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** The four knobs, each 0..1: bit reduction, rate reduction, output cut-off and hold jitter. */
    void setKnobs (float bits, float rate, float lowPass, float jitter) noexcept;

    /** Hold length in samples (1 = no rate reduction); also moves the anti-alias cut-off under the new rate. */
    void setHoldSamples (int samples) noexcept;
    /** Quantisation is active below 16 bits. */
    void setBitDepth (float bits) noexcept;
    void setJitter (float amount) noexcept;
    void setPreFilter (bool enabled) noexcept { preFilter = enabled; }
    void setLowPassTarget (float hz) noexcept { lowPassTarget = hz; }

    void process (float* left, float* right, int numSamples) noexcept;

private:
    struct Channel
    {
        StateVariableLowPass antiAlias, output;
        Xorshift32 noiseState;
        int holdCount = 0;
        float held = 0.0f;

        float hold (float x, int holdSamples, float jitter) noexcept;
    };

    void updateCoefficients() noexcept;
    /** Runs a block of +0 silence on which every sample would repeat the one before, if that is what it is; false,
        with nothing run, if not. */
    bool processSilence (float* left, float* right, int numSamples, bool bypassLowPass, bool reducesRate,
                         bool quantises) noexcept;

    double sampleRate = 44100.0;
    float bits = 16.0f;
    float step = 1.0f / 32768.0f; // 2 / 2^bits
    float inverseStep = 32768.0f;
    int holdSamples = 1;
    float jitter = 0.0f;
    bool preFilter = true;
    float lowPassTarget = 20000.0f, lowPass = 20000.0f;     // Hz
    float antiAliasTarget = 20000.0f, antiAlias = 20000.0f; // Hz
    float smoothing = 1.0f;
    SvfCoefficients lowPassCoefficients, antiAliasCoefficients;
    int counter = 0;
    std::array<Channel, 2> channels;
};
} // namespace qel::fx
