#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/reverb/ShimmerAllpass.h"
#include "shared/engines/reverb/ShimmerNetwork.h"
#include "shared/engines/reverb/ShimmerPitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::fx
{
/** A long, smooth stereo reverb whose tail climbs or falls by an octave on every round trip: a mono input passes a
    pre-delay and eight diffusing all-passes into a 16-line feedback delay network with modulated lines, and the
    network's output returns into it through two pitch shifters. Writes the wet signal only. */
class ShimmerReverb
{
public:
    ShimmerReverb();

    void prepare (double sampleRate);
    void reset() noexcept;
    void process (const float* monoIn, float* outLeft, float* outRight, int numSamples) noexcept;

    void setDecay (float seconds) noexcept;      // 0.5 .. 10
    void setDamping (float amount) noexcept;     // 0 .. 1: shortens the highs' decay
    void setLowCut (float hz) noexcept;          // 20 .. 800; 20 is off
    void setHighCut (float hz) noexcept;         // 1000 .. 20000; 20000 is off
    void setOctave (int octaves) noexcept;       // -1, 0 or +1
    void setShimmerLevel (float level) noexcept; // 0 .. 1: how much of the shifted tail returns

    [[nodiscard]] float getDecay() const noexcept { return decaySeconds; }
    [[nodiscard]] float getShimmerLevel() const noexcept { return shimmerLevel; }
    [[nodiscard]] int getOctave() const noexcept { return static_cast<int> (octaveSemitones) / 12; }

private:
    using Ramp = juce::SmoothedValue<float>;

    /** The feedback path through the shifters: a delay, two reads 8 ms apart, each shifted, band-limited and
        softly clipped. */
    struct PitchPath
    {
        Ramp feedGain;
        DelayRing ring;
        Ramp delay; // samples
        float secondReadOffset = 0.0f;
        float highPassCoefficient = 0.0f, lowPassCoefficient = 0.0f;
        std::array<OnePole, 2> lowPass, highPass;
        std::array<float, 2> lastOutputs{};
        std::array<shimmer::PitchShifter, 2> shifters{shimmer::PitchShifter (1), shimmer::PitchShifter (2)};

        static constexpr int maxRun = shimmer::PitchShifter::maxRun;
        using Outputs = std::array<std::array<float, maxRun>, 2>;

        /** n samples (at most maxRun) through the path, the delay stepping before each; outputs[c][i] is what
            lastOutputs[c] holds after sample i, and lastOutputs what it holds after the run. */
        void processRun (const float* x, int n, Outputs& outputs) noexcept;
        void reset() noexcept;
    };

    /** Two one-poles in series per channel, high-pass for the low cut, low-pass for the high cut. */
    struct CutFilter
    {
        Ramp coefficient;
        std::array<std::array<OnePole, 2>, 2> stages; // [channel][stage]

        void reset() noexcept;
    };

    void updateDecayValues() noexcept;
    /** The longest run the reverb takes in one pass (the network's). */
    static constexpr int maxRun = shimmer::Network::maxRun;
    static_assert (maxRun <= PitchPath::maxRun, "the pitch path takes the network's runs whole");

    [[nodiscard]] int preDelayRunLimit() const noexcept;

    /** n samples of input through the pre-delay and the input all-passes (n at most preDelayRunLimit). The first
        restingStages stages of that chain (the pre-delay, then the all-passes in turn) hold only zeros and take only
        zeros: they are passed over. */
    void diffuseInput (const float* in, float* out, int n, int restingStages) noexcept;

    /** How many of the input chain's stages hold only zeros, from its start, during a silence that began
        silentSamples ago: those found so far, and any after them found empty now. */
    void findEmptiedStages() noexcept;

    /** The output chains, cuts, width and bass lift over a run, from the network's taps scaled by the level. Returns
        how many samples it wrote: fewer than n where the output runs away. */
    int finishOutput (float* chainLeft, float* chainRight, float* outLeft, float* outRight, int n) noexcept;

    /** The shifted returns of a run into the network's two return inputs, from the network's taps scaled by the
        level (n at most maxRun). */
    void shiftRun (const float* taps, float* returnA, float* returnB, int n) noexcept;

    void updatePitchPath() noexcept;
    [[nodiscard]] float shimmerFeedTarget() const noexcept;
    void setCutTargets() noexcept;

    double sampleRate = 44100.0;
    bool dirty = true;
    float decaySeconds = 2.0f;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    float damping = 0.45f; // decay-time factor of the loops' high band
    float shimmerLevel = 0.0f;
    float octaveSemitones = 12.0f;

    PitchPath pitchPath;
    shimmer::Network network;
    std::array<shimmer::Allpass, 8> inputAllpasses;
    std::array<shimmer::Allpass, 3> leftAllpasses, rightAllpasses;

    DelayRing preDelayRing;
    Ramp preDelay; // samples
    Ramp outputLevel;

    CutFilter lowCut, highCut;
    float bassCoefficient = 0.0f;
    std::array<OnePole, 2> bass;

    // Samples of silence taken since the input last had signal, and how many stages of the input chain have emptied
    // since, from its start.
    int silentSamples = 0;
    int emptiedStages = 0;
};
} // namespace qel::fx
