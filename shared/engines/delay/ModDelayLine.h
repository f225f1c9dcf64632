#pragma once

#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/MirroredRing.h"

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

    /** Reads the heard tap this many samples ahead of the recirculating one (0 by default; not a number counts as
        0), for an owner whose own stages delay what it hears: the echoes then recur at the set time and still reach
        the listener at it. */
    void setHeardLead (float samples) noexcept;

    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    /** The time for the echoes to fall by 60 dB, at most 30 s. */
    [[nodiscard]] float tailSeconds() const noexcept;

private:
    /** The drift's sine, eight samples at a time: a turning phasor (cos, sin of 2 pi phase), exact and in double,
        stands at the start of each group of eight samples and turns once a group; a sample's sine is its group's
        phasor turned on by the sample's place in the group. The groups count from the reset, not from the chunk, so
        that a sample's sway does not depend on where the blocks are cut. */
    struct DriftOscillator
    {
        static constexpr int group = 2 * FloatLanes::size; // samples
        double cosine = 1.0, sine = 0.0;                   // at the start of the group that holds the next sample
        double stepCosine = 1.0, stepSine = 0.0;           // one group's turn
        // The turn from a group's start to each of its samples: one sample's turn for its first, eight for its last.
        std::array<double, group> placeCosine{}, placeSine{};
        int place = 0;                 // of the next sample in its group
        unsigned int groupsTurned = 0; // since the phasor was last brought back to the unit circle

        void setPhase (double cycles) noexcept;
        void setStep (double cyclesPerSample) noexcept;
        /** The sines of the group's samples, each times depth after its rounding to float. */
        void groupSines (float depth, float* out) const noexcept
        {
            // sin (a + b) = sin a cos b + cos a sin b
            for (std::size_t k = 0; k < group; ++k)
                out[k] = static_cast<float> (sine * placeCosine[k] + cosine * placeSine[k]) * depth;
        }
        void nextGroup() noexcept;
    };

    struct Tap
    {
        MirroredRing ring;
        float targetDelay = 0.0f; // samples
        // The heard tap's glide is kept in double: in float it stalls short of a long time.
        double smoothDelay = 0.0;
        float currentDelay = 0.0f, previousDelay = 0.0f; // the recirculating tap crossfades between them
        float fade = 1.0f;                               // 1: no crossfade running
        DriftOscillator driftPhase;
        double offset = 0.0; // extra delay of the heard tap, samples
        float offsetTarget = 0.0f;
        float outputLowPass = 0.0f, feedbackLowPass = 0.0f;
        float fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    };

    static constexpr int maximumChunk = 64; // samples worked stage by stage

    /** A setting's glide over a chunk: one value when it stands at its target, else one per sample. */
    struct Ramp
    {
        std::array<float, maximumChunk> values;
        bool steady = true;

        void follow (float& value, float target, float coefficient, int n) noexcept;
    };

    using Weights = std::array<float, 3>;
    /** One value per sample of a chunk for each side; the lanes run on past the chunk's end into the padding. */
    using Sides = std::array<std::array<float, maximumChunk>, 2>;

    /** Returns the samples it finished: fewer than n when the guard stopped it. */
    int processChunk (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept;
    [[nodiscard]] float shortestReach() const noexcept;
    void swayChunk (int n, Sides& sway) noexcept;
    [[nodiscard]] bool readTap (Tap& tap, int n, const float* sway, float* heard, float* fed) noexcept;
    [[nodiscard]] bool readSettledTap (const Tap& tap, int n, const float* sway, float* heard,
                                       float* fed) const noexcept;
    void readMovingTap (Tap& tap, int n, const float* sway, float* heard, float* fed) const noexcept;
    void darken (int n, Sides& heard, Sides& fed, const std::array<bool, 2>& fedIsHeard) noexcept;
    void saturate (int n, const Ramp& drive, float* fed) const noexcept;
    void followEnvelopes (int n, const Sides& fed, Sides& ratio) noexcept;
    void duck (int n, const Ramp& exponent, const float* ratio, float* fed) const noexcept;
    [[nodiscard]] static int samplesWithinLimit (int n, const Sides& heard, const Sides& written) noexcept;
    void route (int n, const float* inLeft, const float* inRight, const Sides& fed, Sides& written) noexcept;
    [[nodiscard]] Weights modeWeights() const noexcept;
    void updateDrift() noexcept;
    void updateOffsetTargets() noexcept;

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
    float attack05 = 1.0f, time25 = 1.0f, time120 = 1.0f;
    float driftDepth = 0.0f; // samples
    float heardLead = 0.0f;  // samples
};
} // namespace qel::fx
