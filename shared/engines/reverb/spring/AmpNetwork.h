#pragma once

#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/StateVariable.h"
#include "shared/engines/reverb/spring/AmpLoop.h"
#include "shared/engines/reverb/spring/AmpWobble.h"
#include "shared/engines/reverb/spring/SpringBody.h"
#include "shared/engines/reverb/spring/SpringDelays.h"
#include "shared/engines/reverb/spring/StretchedAllpass.h"

#include <array>
#include <span>
#include <vector>

namespace qel::fx::spring
{
/** The spring tank of a guitar amplifier, mono and dark: a band-limited input passes a long chirp filter into four
    modulated spring loops with their own dispersion; their taps feed a low body resonance and, through a band that
    wobbles after the input stops and a small resonance at 861 Hz, dark output filters.

    The chirp's stride follows the tension; a new stride warms up a second chirp filter and second loop cascades, then
    crossfades to them. */
class AmpNetwork
{
public:
    struct Timing
    {
        float glideCoefficient = 0.0f;
        int warmupLength = 0, crossfadeLength = 1; // samples
    };

    /** Allocates for the rate and prepares every part for the tension factor and dispersion coefficient; lfoDepths are
        the clean lines' modulation depths in samples, in line order. Ends with a reset. */
    void prepare (double sampleRate, float tensionFactor, float dispersionCoefficient,
                  std::span<const float, lineCount> lfoDepths, const Timing& timing);

    /** The cascades follow the spring's dispersion coefficient at once. */
    void setDispersion (float dispersionCoefficient) noexcept;

    /** The loops glide to the lengths of a new tension factor, and a stride fade begins when the chirp's stride
        changes and none runs. */
    void setTensionFactor (float tensionFactor) noexcept;

    /** Loop gains from the decay (the loops' only while the network runs; the body's always). */
    void updateGains (float effectiveDecaySeconds, float decaySeconds, bool running) noexcept;

    void reset() noexcept;

    /** n samples of mono input to out, through the engine's cuts (one-pole coefficients). Returns the index of the
        first sample that ran away (not finite or beyond the output guard), or n when none did; from there on the
        output is left to the caller. */
    int process (const float* input, float* out, int n, float highCutCoefficient, float lowCutCoefficient) noexcept;

    /** The stride G of the chirp filter for a tension factor, at the prepared rate. */
    [[nodiscard]] int chirpStride (float tensionFactor) const noexcept;

    [[nodiscard]] int getActiveStride() const noexcept { return activeStride; }

private:
    static constexpr std::size_t numLoops = 4;

    void designAntiAlias (BiquadChain<2>& filter, int stride) const noexcept;
    void beginStrideFade() noexcept;
    void endStrideFade() noexcept;
    [[nodiscard]] double loopDelaySamples (int line) const noexcept;
    void retuneLoops() noexcept;
    void conditionInput (const float* input, int n, bool fading) noexcept;
    /** Whether the input conditioning and the chirp filter in use have come to rest in silence, where a step with a
        silent input leaves every state as it stands; if so, keeps what they then give at every sample. */
    [[nodiscard]] bool inputSideRestsInSilence() noexcept;
    /** conditionInput and chirp for n samples of silence while the input side rests: what they give, steady, and the
        chirp's position moves on. */
    void passResting (int n) noexcept;
    const float* chirp (int n, bool fading) noexcept;
    void voice (int n) noexcept;
    int writeOutput (float* out, int n, float highCutCoefficient, float lowCutCoefficient) noexcept;

    double sampleRate = 44100.0;
    float tensionFactor = 1.0f;
    Timing timing;

    // Input conditioning.
    float inputHighPassCoefficient = 0.0f, inputLowCutCoefficient = 0.0f, inputLowPassCoefficient = 0.0f;
    OnePole inputHighPass, inputLowCut, inputLowPass;

    // Chirp filters, each behind its own anti-alias low-pass: [0] in use, [1] faded in after a stride change.
    std::array<StretchedAllpass, 2> chirps;
    std::array<BiquadChain<2>, 2> antiAlias;
    int largestStride = 1;
    int activeStride = 1, pendingStride = 1, targetStride = 1;
    int strideFadeCounter = 0;

    // Whether the input side rests in silence (found so since the input last had signal or a fade ran), and what the
    // conditioning and the chirp then give.
    bool inputSideResting = false;
    float restingConditioned = 0.0f, restingChirped = 0.0f;

    // Loops, in line order (channel 0 springs 0, 1, 2, then channel 1); the first numLoops of loopOrder run.
    std::array<AmpLoop, lineCount> loops;
    static constexpr std::array<std::size_t, lineCount> loopOrder{0, 2, 1, 3, 5, 4};
    AmpLoopSettings loopSettings;
    std::vector<float> growScratch;

    // The taps' band, the wobble and the 861 Hz resonance.
    float tapLowCutCoefficient = 0.0f, tapHighCutCoefficient = 0.0f;
    OnePole tapLowCut, tapHighCut;
    AmpWobble wobble;
    SvfCoefficients resonanceCoefficients;
    float resonanceDamping = 1.0f;
    StateVariableLowPass resonance;

    // Body.
    float bodyLowPassCoefficient = 0.0f, bodyHighPassCoefficient = 0.0f;
    OnePole bodyFeed;
    SpringBody body;

    /** From the body's output and the voiced tank to the network's output. */
    struct OutputFilters
    {
        OnePole bodyLowPass, bodyHighPassFirst, bodyHighPassSecond, highPass, highCut, lowCut, tilt;
        std::array<BiquadChain<2>, 2> lowPasses;

        void reset() noexcept
        {
            for (auto* state :
                 {&bodyLowPass, &bodyHighPassFirst, &bodyHighPassSecond, &highPass, &highCut, &lowCut, &tilt})
                state->reset();
            for (auto& filter : lowPasses)
                filter.reset();
        }
    };

    OutputFilters output;
    float outputHighPassCoefficient = 0.0f, tiltCoefficient = 0.0f;
    float outputGain = 1.0f, tiltUp = 1.0f, tiltDown = 1.0f;

    // One run of samples.
    std::array<float, chunkLength> conditioned{}, chirped{}, chirpedB{}, fadeWeights{}, scratch{};
    std::array<float, chunkLength> bodyInput{}, bodyOutput{}, tank{};
    std::array<std::array<float, chunkLength>, numLoops> returned{}, taps{};
};
} // namespace qel::fx::spring
