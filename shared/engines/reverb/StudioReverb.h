#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/FixedCubicRead.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/StateVariable.h"
#include "shared/engines/dsp/StateVariableHighPass.h"
#include "shared/engines/reverb/StudioDamping.h"
#include "shared/engines/reverb/StudioNetwork.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::fx
{
/** An algorithmic stereo room: a pre-delay, three cross-fed early taps with their own damping, a mid/side diffuser,
    and a 16-line feedback delay network mixed by a Hadamard matrix, with slowly modulated line lengths and per-line
    damping fitted to the decay time, followed by low and high cuts. Writes the wet signal only.

    Decay and damping take effect at the next block; size, pre-delay and cuts glide. */
class StudioReverb
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    void setDecay (float seconds) noexcept;         // 0.5 .. 8
    void setDamping (float amount) noexcept;        // 0 .. 1
    void setSize (float factor) noexcept;           // 0.5 .. 1.5, scales every delay
    void setPredelay (float milliseconds) noexcept; // 0 .. 60
    void setLowCut (float hz) noexcept;             // 20 .. 800; 20 is off
    void setHighCut (float hz) noexcept;            // 1000 .. 20000; 20000 is off

    /** inLeft and inRight may be the same channel, and either may be the output it is written to. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    [[nodiscard]] float getDecay() const noexcept { return decay; }
    [[nodiscard]] float getDamping() const noexcept { return damping; }
    [[nodiscard]] float getSize() const noexcept { return sizeTarget; }
    [[nodiscard]] float getPredelayMs() const noexcept { return preDelayMs; }
    [[nodiscard]] float getLowCut() const noexcept { return lowCut; }
    [[nodiscard]] float getHighCut() const noexcept { return highCut; }

private:
    using Ramp = juce::SmoothedValue<float>;

    /** One all-pass of the input diffuser, with its delay gliding as the size changes. */
    struct Diffuser
    {
        DelayRing ring;
        Ramp delay;
        FixedCubicRead tap;

        float process (float x) noexcept;
        /** process for each of n samples in turn. */
        void processRun (float* x, int n) noexcept;
    };

    /** A high-pass and a low-pass per channel, each switched off at the end of its range. */
    struct Cuts
    {
        Ramp lowCutRamp, highCutRamp;
        SvfCoefficients lowCutCoefficients, highCutCoefficients;
        std::array<StateVariableHighPass, 2> highPass;
        std::array<StateVariableLowPass, 2> lowPass;

        void updateLowCut (double sampleRate) noexcept;
        void updateHighCut (double sampleRate) noexcept;
        void process (float& left, float& right, double sampleRate) noexcept;
        /** process for each of n samples in turn. */
        void processRun (float* left, float* right, int n, double sampleRate) noexcept;
        void reset() noexcept;
    };

    /** What the input side hands the network and the output for a run of samples. */
    struct Run
    {
        static constexpr int length = 64;
        std::array<float, length> earlyLeft, earlyRight, mid, side;
    };

    /** The input side for one sample, its reads placed anew (while they move); into sample 0 of run. */
    void inputSample (float inLeft, float inRight, bool sizeMoving, Run& run) noexcept;

    /** The input side for n samples (at most inputRunLimit) with its reads where they stand. */
    void inputRun (const float* inLeft, const float* inRight, int n, Run& run) noexcept;
    [[nodiscard]] int inputRunLimit() const noexcept;

    /** Whether the input side has come to rest in silence, where a step with a silent input leaves every state as it
        stands: the pre-delay rings have taken only silence for their whole length, the filters' steps no longer move
        them, and each diffuser's ring holds one value that a step writes again. If so, keeps what it then gives. */
    [[nodiscard]] bool inputSideRestsInSilence() noexcept;

    /** inputRun for n samples of silence while the input side rests: what it gives, steady, without its arithmetic. */
    void restingInputRun (int n, Run& run) noexcept;
    [[nodiscard]] float longestPreDelayRead() const noexcept;

    void updateSize (float newSize, bool jump) noexcept;
    void updateDecay() noexcept;
    void setPreDelayTarget() noexcept;
    void followSizeRamp() noexcept;
    void placeReads (float preDelaySamples) noexcept;

    double sampleRate = 44100.0;
    float decay = 2.0f;
    float damping = 0.25f;
    float sizeTarget = 1.0f;
    float size = 1.0f;
    float preDelayMs = 0.0f;
    float lowCut = 20.0f;
    float highCut = 20000.0f;
    bool needsDecayUpdate = true;
    bool sizeWasMoving = false;

    Ramp sizeRamp{1.0f};
    std::array<Ramp, 3> tapDelays;
    Ramp preDelayRamp;

    std::array<DelayRing, 2> preDelayRings;
    std::array<studio::DampingPair, 2> earlyDamping;
    std::array<Diffuser, 4> midDiffusers, sideDiffusers;
    studio::Network network;

    // Reads of the pre-delay rings: at the three taps (0 on both sides, 1 on the left, 2 on the right) and at the
    // pre-delay itself.
    FixedCubicRead atTap0, atTap1, atTap2, atPreDelay;

    float inputLowPassCoefficient = 1.0f;
    std::array<OnePole, 2> inputLowPass;
    Cuts cuts;

    int fadeCount = 0;
    int fadeLength = 1;

    // Samples of silence the input side has taken since it last had signal, whether it has come to rest since, and
    // what it then gives at every sample.
    int silentSamples = 0;
    bool inputSideResting = false;
    float restingEarlyLeft = 0.0f, restingEarlyRight = 0.0f, restingMid = 0.0f, restingSide = 0.0f;
};
} // namespace qel::fx
