#pragma once

#include "shared/engines/dsp/DelayRing.h"

#include <array>

namespace qel::fx
{
/** The stereo delay core: two rings with cubic reads, left and right times that glide (the heard tap) or crossfade
    (the recirculating tap) when they change, three feedback routings with a smooth change between them, a slow
    drift that sways the time and darkens the echoes, and a saturator and transient ducker in the feedback path.
    It writes the wet signal only, and allocates only in prepare. */
class ModDelayLine
{
public:
    enum Mode : int
    {
        normal,
        wide,    // the mono sum into both rings, the right output 18 ms later
        pingPong // the mono sum into the left ring, the feedback crossed between the sides
    };

    void prepare (double sampleRate);

    /** Clears the rings, filters and envelopes; the times, feedback and feedback colour stay as set. */
    void reset() noexcept;

    /** Ends every glide and crossfade at once. */
    void snapToTargets() noexcept;

    /** Each time is held within 2 samples..6 s; a time that is not a number counts as 0. */
    void setTimes (float leftSeconds, float rightSeconds) noexcept;
    void setFeedback (float amount) noexcept; // 0..1, recirculating at most 0.86
    void setMode (int newMode) noexcept;      // Mode; crossfaded over 30 ms
    void setDrift (float amount) noexcept;    // 0..1
    void setSaturation (float drive) noexcept;
    void setDucking (float exponent) noexcept;

    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    /** The time for the echoes to fall by 60 dB, at most 30 s. */
    [[nodiscard]] float tailSeconds() const noexcept;

private:
    /** The drift's sine as a turning phasor (cos, sin of 2 pi phase): exact, and cheaper than a sine a sample. */
    struct DriftOscillator
    {
        double cosine = 1.0, sine = 0.0;
        double stepCosine = 1.0, stepSine = 0.0; // one sample's turn

        void setPhase (double cycles) noexcept;
        void setStep (double cyclesPerSample) noexcept;
        void advance() noexcept
        {
            const double c = cosine;
            cosine = c * stepCosine - sine * stepSine;
            sine = sine * stepCosine + c * stepSine;
        }
        void renormalise() noexcept; // against the slow growth of rounding errors
    };

    struct Tap
    {
        DelayRing ring;
        float targetDelay = 0.0f; // samples
        // The heard tap's glide is kept in double: in float it stalls short of a long time.
        double smoothDelay = 0.0;
        float currentDelay = 0.0f, previousDelay = 0.0f; // the recirculating tap crossfades between them
        float fade = 1.0f;                               // 1: no crossfade running
        DriftOscillator drift;
        double offset = 0.0; // extra delay of the heard tap, samples
        float offsetTarget = 0.0f;
        float outputLowPass = 0.0f, feedbackLowPass = 0.0f;
        float fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    };

    struct TapOutput
    {
        float heard;        // the output sample
        float recirculated; // the value fed back
    };

    using Weights = std::array<float, 3>;

    TapOutput processTap (Tap& tap) noexcept;
    [[nodiscard]] Weights modeWeights() const noexcept;
    void updateDrift() noexcept;
    void updateOffsetTargets() noexcept;
    void updateDeepestDuckRatio() noexcept;

    std::array<Tap, 2> taps;

    double sampleRate = 44100.0;
    int mode = normal;
    Weights fromWeights{1.0f, 0.0f, 0.0f};
    float modeBlend = 1.0f, modeBlendStep = 1.0f;
    float feedback = 0.0f;
    float drift = 0.0f;
    float glide = 0.001f;
    float fadeStep = 1.0f;
    float driftLowPass = 1.0f; // 1: off
    float saturation = 0.0f, saturationTarget = 0.0f;
    float ducking = 0.0f, duckingTarget = 0.0f;
    float deepestDuckRatio = 0.0f; // envelope ratio at which the ducker reaches its floor
    float attack05 = 1.0f, time25 = 1.0f, time120 = 1.0f;
    float driftDepth = 0.0f; // samples
};
} // namespace qel::fx
