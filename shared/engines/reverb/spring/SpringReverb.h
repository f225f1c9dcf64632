#pragma once

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/reverb/spring/AmpNetwork.h"
#include "shared/engines/reverb/spring/SpringDelays.h"
#include "shared/engines/reverb/spring/SpringLine.h"

#include <array>
#include <vector>

namespace qel::fx
{
/** A reverb tank of springs. A mono input feeds, for each of two output channels, three spring lines: feedback delays
    whose loops hold chains of all-passes (the chirp of a real spring), loop filters and a slow modulation of the
    delay. With the amp switch on, the tank of a guitar amplifier runs instead (spring::AmpNetwork): mono, darker, with
    a long chirp filter and a wobble after the input stops. Writes the wet signal only.

    Tension changes glide the delays and fade between chain lengths; switching the amp fades the running network out
    over 10 ms and starts the other from silence. */
class SpringReverb
{
public:
    /** Two channel networks with a cross-mixed stereo output; false: one network, its signal on both outputs. Written
        by the owner between blocks. */
    bool stereo = true;

    /** Allocates for the rate (not above 0: 44100) and every delay that any tension can ask for; ends with a reset. */
    void prepare (double sampleRate);

    /** Clears every delay, chain and filter, and settles pending tension changes; keeps controls and LFO phases. */
    void reset() noexcept;

    /** Writes both outputs for every sample; the input may be one of the outputs. */
    void process (const float* monoIn, float* outLeft, float* outRight, int numSamples) noexcept;

    void setDecay (float seconds) noexcept;  // 0.4 .. 5
    void setTension (float amount) noexcept; // 0 .. 1: from long, loosely dispersing springs to short, tight ones
    void setLowCut (float hz) noexcept;      // 20 .. 800, on the output
    void setHighCut (float hz) noexcept;     // 1000 .. 20000, on the output
    void setAmp (bool on) noexcept;          // the amplifier's tank in place of the clean one

    /** The decay that the loops are tuned to: the decay setting scaled by the tension's length factor to the 0.3. */
    [[nodiscard]] float effectiveDecaySeconds() const noexcept;

    [[nodiscard]] float getDecay() const noexcept { return decaySeconds; }

    /** The amp switch as last set; the network follows it after its fade-out. */
    [[nodiscard]] bool getAmp() const noexcept { return ampRequested; }

private:
    /** The output filters of one side: the high cut, the low cut and a shelf that lifts the band below 260 Hz. */
    struct OutputSide
    {
        OnePole highCut, lowCut, shelf;

        float process (float x, float highCutCoefficient, float lowCutCoefficient, float shelfCoefficient) noexcept;
        void reset() noexcept;
    };

    int runNetwork (const float* in, float* outLeft, float* outRight, int n) noexcept;
    int processClean (const float* in, float* outLeft, float* outRight, int n) noexcept;
    int writeOutput (float* outLeft, float* outRight, int n) noexcept;

    [[nodiscard]] double chainBaseSamples (int step) const noexcept;
    [[nodiscard]] double nominalDelaySamples (int line) const noexcept;
    void updateTension() noexcept;
    void beginTensionFade() noexcept;
    void endTensionFade() noexcept;
    void applyModeFilters() noexcept;
    void updateDecayGains() noexcept;

    double sampleRate = 44100.0;
    bool prepared = false;
    float decaySeconds = 1.8f;
    float dispersionCoefficient = -0.62f;
    float tensionFactor = 1.0f;
    float glideCoefficient = 0.0f;
    int crossfadeLength = 1, warmupLength = 0; // samples

    int activeStep = 0, pendingStep = 0, targetStep = 0; // tension steps -4..4 of the dispersion chains
    int tensionFadeCounter = 0;

    float lowCutHz = 60.0f, highCutHz = 6000.0f;
    float highCutCoefficient = 0.0f, lowCutCoefficient = 0.0f, shelfCoefficient = 0.0f;

    std::array<spring::SpringLine, spring::lineCount> lines; // channel 0 springs 0, 1, 2, then channel 1
    std::vector<float> growScratch;

    float inputLowPassCoefficient = 0.0f, inputLowCutCoefficient = 0.0f;
    OnePole inputLowPass, inputLowCut;
    std::array<OutputSide, 2> sides;

    bool ampActive = false, ampRequested = false;
    int switchFadeLength = 441, switchFadeRemaining = 0;
    spring::AmpNetwork amp;

    // One run of samples.
    std::array<float, spring::chunkLength> feed{}, fadeWeights{}, scratch{};
    std::array<std::array<float, spring::chunkLength>, spring::lineCount> returned{};
    std::array<std::array<float, spring::chunkLength>, spring::channelCount> sums{};
};
} // namespace qel::fx
