/*
 * Drives a spring tank of cross-coupled feedback loops in short runs. The input is filtered and
 * smeared by an all-pass chirp, fed to the loops, and their taps are summed into a narrow tank
 * band and a low body signal, which writeOutput mixes and filters. prepare sizes and tunes
 * everything and has to come first; the loop gains come from updateGains. A tension change glides
 * the delays, while a change of all-pass stride cross-fades from slot 0 of the chirps and
 * anti-alias filters, and cascade A of each loop, to slot 1 and cascade B.
 */
#include "shared/engines/reverb/spring/AmpNetwork.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SilentBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace qel::fx::spring
{
namespace
{
    constexpr double inputHighPassHz = 450.0, inputLowCutHz = 42.2, inputLowPassHz = 10432.0;
    constexpr double chirpCornerHz = 6000.0;
    // At 48 kHz this allows strides up to 12 samples.
    constexpr double largestStrideHz = 4000.0; // the largest stride is fs over this
    constexpr double antiAliasShare = 0.95;    // of the stride's Nyquist frequency
    constexpr int chirpStages = 108, chirpStageCapacity = 150;
    constexpr int cascadeStages = 60;

    constexpr std::array<double, channelCount> channelFactors{1.0, 1.17};
    constexpr double ringShare = 0.00105 * 1.5; // ring length per millisecond of spring delay, in seconds
    // Ring lengths use 1.575 per unit of spring delay against 1.36 here, so a ring's first active
    // length covers its loop up to a tension factor of roughly 1.15, and its full capacity, larger
    // by the square root of two, up to roughly 1.6.
    constexpr double loopSizeFactor = 1.36;     // of the spring delays; used within 0.5 .. 1.5
    constexpr float loopTimeFactor = 0.729f;    // of the effective decay
    constexpr float loopHighPassKeepBase = 0.276f, loopBlendBase = 0.756f;
    constexpr double loopHighPassHz = 150.0, loopLowPassHz = 2209.0;
    constexpr float modulationDepthFactor = 1.3f; // of the clean line's depth
    constexpr double modulationHoldSeconds = 0.06, modulationSmoothingSeconds = 0.03;
    constexpr float cascadeCoefficientOffset = -0.3f;
    constexpr float cleanDispersion = -0.62f; // the dispersion coefficient at the middle tension

    constexpr double tapLowCutHz = 41.8, tapHighCutHz = 800.0;
    constexpr double resonanceHz = 861.0, resonanceBandwidthHz = 209.0;
    constexpr float resonanceLevel = 0.042f;

    constexpr double bodyLowPassHz = 100.0, bodyHighPassHz = 250.0;
    constexpr float bodyLevel = 2.5f;

    constexpr double outputHighPassHz = 94.6, outputLowPassHz = 12000.0;
    constexpr float outputGainBase = 2.63f; // over the square root of the number of loops
    constexpr double tiltHz = 700.0, tiltDb = 1.75;

    constexpr std::uint32_t firstSeed = 388817u;
} // namespace

// A larger factor lowers the corner and widens the stride. At 48 kHz, factor 1 gives 48000 / 12000
// = 4 samples and factor 2 gives 8; from factor 3 on the result stays at 12, the largest stride
// the all-pass memory was allocated for.
int AmpNetwork::chirpStride (float factor) const noexcept
{
    // The stride that puts the stride's Nyquist frequency at the chirp corner over the tension factor.
    const auto fitting = std::lround (sampleRate / (2.0 * std::max (chirpCornerHz / factor, 1.0)));
    return std::min (largestStride, static_cast<int> (std::max (1L, fitting)));
}

// Keeps the chirp's input below the Nyquist frequency of its stride, where a stretched all-pass
// starts to repeat its response. At 48 kHz and stride 4 that limit is 6000 Hz and the cutoff 5700
// Hz. The filter's state is cleared too, so a filter designed while sound is running starts from
// silence and needs the fade's warm-up.
void AmpNetwork::designAntiAlias (BiquadChain<2>& filter, int stride) const noexcept
{
    const double hz = std::clamp (antiAliasShare * sampleRate / (2.0 * stride), 10.0, 0.49 * sampleRate);
    setCoefficients (filter, butterworthLowpass4 (hz, sampleRate));
    filter.reset();
}

// The whole loop's delay, cascade included, in fractional samples. A 40 ms spring on the first
// channel at 48 kHz and tension factor 1 gives 40 * 1.36 * 48 = 2611.2 samples; the second
// channel's factor of 1.17 makes it about 3055, so the two channels do not ring alike.
double AmpNetwork::loopDelaySamples (int line) const noexcept
{
    const auto channel = static_cast<size_t> (line / springsPerChannel);
    const auto index = static_cast<size_t> (line % springsPerChannel);
    return springDelaysMs[index] * channelFactors[channel] * std::clamp (loopSizeFactor, 0.5, 1.5) * 0.001 *
           sampleRate * static_cast<double> (tensionFactor);
}

// The order matters: largestStride has to be known before the all-passes are allocated and before
// chirpStride is asked, and the cascades have to be configured before the loop delays are set,
// because followCurrentDelay subtracts the cascade's share. The closing reset clears the audio
// state and seeds the wander.
void AmpNetwork::prepare (double rate, float factor, float dispersionCoefficient,
                          std::span<const float, lineCount> lfoDepths, const Timing& newTiming)
{
    sampleRate = rate;
    tensionFactor = factor;
    timing = newTiming;

    largestStride = static_cast<int> (std::max (1L, std::lround (sampleRate / largestStrideHz)));
    // Sized for the largest stride here, because later stride changes start from within process
    // and only reconfigure the stages.
    for (auto& chirp : chirps)
        chirp.allocate (chirpStageCapacity, largestStride);

    int longestRing = 0;
    for (int line = 0; line < lineCount; ++line)
    {
        auto& loop = loops[static_cast<size_t> (line)];
        const auto channel = static_cast<size_t> (line / springsPerChannel);
        const auto index = static_cast<size_t> (line % springsPerChannel);
        const double ringSeconds = ringShare * springDelaysMs[index] * channelFactors[channel];
        const int length = static_cast<int> (sampleRate * ringSeconds + 8.0) + 4;
        const int capacity =
            std::max (length, static_cast<int> (sampleRate * std::numbers::sqrt2 * ringSeconds + 8.0) + 4);
        loop.ring.resize (capacity);
        loop.ring.setActiveLength (length);
        longestRing = std::max (longestRing, capacity);

        loop.cascadeA.allocate (cascadeStages, largestStride);
        loop.cascadeB.allocate (cascadeStages, largestStride);
        loop.modulationDepth = modulationDepthFactor * lfoDepths[static_cast<size_t> (line)];
        loop.filter.highPassCoefficient = onePoleCoefficient (loopHighPassHz, sampleRate);
        loop.filter.lowPassCoefficient = onePoleCoefficient (loopLowPassHz, sampleRate);
    }
    // Working space for growWithinCapacity, as long as the largest ring so that it serves every
    // loop.
    growScratch.assign (static_cast<size_t> (longestRing), 0.0f);

    body.prepare (sampleRate);

    inputHighPassCoefficient = onePoleCoefficient (inputHighPassHz, sampleRate);
    inputLowCutCoefficient = onePoleCoefficient (inputLowCutHz, sampleRate);
    inputLowPassCoefficient = onePoleCoefficient (inputLowPassHz, sampleRate);
    tapLowCutCoefficient = onePoleCoefficient (tapLowCutHz, sampleRate);
    tapHighCutCoefficient = onePoleCoefficient (tapHighCutHz, sampleRate);
    bodyLowPassCoefficient = onePoleCoefficient (bodyLowPassHz, sampleRate);
    bodyHighPassCoefficient = onePoleCoefficient (bodyHighPassHz, sampleRate);
    outputHighPassCoefficient = onePoleCoefficient (outputHighPassHz, sampleRate);
    tiltCoefficient = onePoleCoefficient (tiltHz, sampleRate);
    loopSettings.glideCoefficient = timing.glideCoefficient;
    loopSettings.holdSamples = std::max (1, static_cast<int> (modulationHoldSeconds * sampleRate));
    loopSettings.modulationSmoothing = timeConstantCoefficient (modulationSmoothingSeconds, sampleRate);
    wobble.prepare (sampleRate);

    // Trapezoidal state-variable filter with damping k = bandwidth / centre.
    const double centre = std::clamp (resonanceHz, 20.0, 0.45 * sampleRate);
    const double g = std::tan (std::numbers::pi * centre / sampleRate);
    const double k = std::max (resonanceBandwidthHz / centre, 0.01);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    // The three are a1, g * a1 and g * g * a1, the usual solved form of the filter's step, which
    // spares a division per sample.
    resonanceCoefficients = {static_cast<float> (a1), static_cast<float> (g * a1), static_cast<float> (g * g * a1)};
    resonanceDamping = static_cast<float> (k);

    // With four loops this is 2.63 / 2 = 1.315; dividing by the root keeps the level of
    // uncorrelated taps steady whatever their number.
    outputGain = outputGainBase / std::sqrt (static_cast<float> (numLoops));
    tiltUp = static_cast<float> (std::pow (10.0, tiltDb / 20.0));
    tiltDown = static_cast<float> (std::pow (10.0, -tiltDb / 20.0));

    // All three strides start equal, so no fade is pending and reset has nothing to settle.
    activeStride = pendingStride = targetStride = chirpStride (tensionFactor);
    strideFadeCounter = 0;
    designAntiAlias (antiAlias[0], activeStride);
    designAntiAlias (antiAlias[1], activeStride);
    for (auto& chirp : chirps)
        chirp.configure (chirpStages, activeStride);
    for (auto& loop : loops)
    {
        const int stages = std::min (loop.cascadeA.stagesThatFit (activeStride), cascadeStages);
        loop.cascadeA.configure (stages, activeStride);
        loop.cascadeB.configure (stages, activeStride);
    }

    for (int line = 0; line < lineCount; ++line)
    {
        auto& loop = loops[static_cast<size_t> (line)];
        const double delay = loopDelaySamples (line);
        // The margin of three samples leaves the interpolated read room at the far end of the
        // ring.
        if (delay > loop.ring.getLength() - 3)
            growWithinCapacity (loop.ring, growScratch);
        loop.currentDelay = loop.targetDelay = delay;
        loop.followCurrentDelay();
        loop.loopSeconds = (loop.baseDelay + loop.cascadeDelay()) / sampleRate;
    }

    const double outputHz = std::clamp (outputLowPassHz, 10.0, 0.49 * sampleRate);
    for (auto& filter : output.lowPasses)
        setCoefficients (filter, butterworthLowpass4 (outputHz, sampleRate));
    setDispersion (dispersionCoefficient);

    reset();
}

// Shifts the dispersion so that the middle tension's -0.62 becomes -0.3 here; -0.8, for example,
// becomes -0.48. The clamp keeps the magnitude below one, without which the recursive all-pass
// stages would be unstable. Both cascades of each loop get the value, so a running fade blends
// cascades that differ only in stride and stage count.
void AmpNetwork::setDispersion (float dispersionCoefficient) noexcept
{
    const float a = std::clamp (dispersionCoefficient - cleanDispersion + cascadeCoefficientOffset, -0.95f, 0.95f);
    for (auto& chirp : chirps)
        chirp.setCoefficient (a);
    inputSideResting = false; // the chirp may not rest where it did under its new coefficient
    for (auto& loop : loops)
    {
        loop.cascadeA.setCoefficient (a);
        loop.cascadeB.setCoefficient (a);
    }
}

// Sets targets only: readRun glides each loop to its new delay. A stride wanted while a fade is
// running is just noted in targetStride, and endStrideFade starts the next fade for it, so quick
// changes skip the strides in between.
void AmpNetwork::setTensionFactor (float factor) noexcept
{
    tensionFactor = factor;
    retuneLoops();
    targetStride = chirpStride (tensionFactor);
    if (strideFadeCounter == 0 && activeStride != targetStride)
        beginStrideFade();
}

void AmpNetwork::retuneLoops() noexcept
{
    for (int line = 0; line < lineCount; ++line)
    {
        auto& loop = loops[static_cast<size_t> (line)];
        loop.targetDelay = loopDelaySamples (line);
        // The gains depend on this time but are not recomputed here; they follow at the next
        // updateGains with running set.
        loop.loopSeconds = loop.targetDelay / sampleRate;
        if (loop.targetDelay > loop.ring.getLength() - 3)
            growWithinCapacity (loop.ring, growScratch);
    }
}

// With running false the loops keep their gains, while the body and the wobble still take the new
// decay.
void AmpNetwork::updateGains (float effectiveDecaySeconds, float decaySeconds, bool running) noexcept
{
    if (running)
    {
        const double loopDecay = static_cast<double> (effectiveDecaySeconds * loopTimeFactor) * 0.91;
        for (auto& loop : loops)
        {
            auto& filter = loop.filter;
            // The gain that loses 60 dB over loopDecay. A loop of 0.0544 s with an effective decay
            // of 2 s has a loopDecay of 1.327 s and a gain of 10^-0.123, about 0.753. The cap of
            // 0.995 keeps very long decays below unity feedback.
            filter.loopGain =
                static_cast<float> (std::min (std::pow (10.0, -3.0 * loop.loopSeconds / loopDecay), 0.995));
            // Both filter settings are powers of the loop gain, so shorter decays also change the
            // loop's tone. For a gain of 0.753 the exponents 2.62 and 0.32 give a keep of about
            // 0.48 and a blend of about 0.91.
            filter.highPassKeep =
                std::clamp (std::pow (filter.loopGain, 1.0f / loopHighPassKeepBase - 1.0f), 0.05f, 1.0f);
            filter.blend = std::clamp (std::pow (filter.loopGain, 1.0f / loopBlendBase - 1.0f), 0.05f, 1.0f);
        }
    }
    body.updateGains (decaySeconds);
    wobble.setDecay (decaySeconds);
}

// Prepares the second set for the wanted stride while the first still sounds. pendingStride is
// fixed for the length of this fade even if targetStride moves on. The counter covers a warm-up,
// in which the new set fills with signal, and then the cross-fade itself.
void AmpNetwork::beginStrideFade() noexcept
{
    pendingStride = targetStride;
    chirps[1].configure (chirpStages, pendingStride);
    designAntiAlias (antiAlias[1], pendingStride);
    for (auto& loop : loops)
        loop.cascadeB.configure (std::min (loop.cascadeB.stagesThatFit (pendingStride), cascadeStages), pendingStride);
    strideFadeCounter = timing.warmupLength + timing.crossfadeLength;
}

// Makes the new set the active one by swapping, so its filled state carries on without a break and
// the old set becomes the spare for the next fade.
void AmpNetwork::endStrideFade() noexcept
{
    std::swap (chirps[0], chirps[1]);
    std::swap (antiAlias[0], antiAlias[1]);
    for (auto& loop : loops)
        loop.takeCascadeB();
    activeStride = pendingStride;
    if (targetStride != activeStride)
        beginStrideFade();
}

void AmpNetwork::reset() noexcept
{
    // A pending stride is settled at once, as the end of a fade that is not heard.
    if (strideFadeCounter > 0 || activeStride != targetStride)
    {
        chirps[0].configure (chirpStages, targetStride);
        designAntiAlias (antiAlias[0], targetStride);
        for (auto& loop : loops)
        {
            loop.cascadeA.configure (std::min (loop.cascadeA.stagesThatFit (targetStride), cascadeStages),
                                     targetStride);
            // The cascade's share has changed with the stride, so baseDelay is worked out again
            // even if the delay was not gliding.
            loop.currentDelay = loop.targetDelay;
            loop.followCurrentDelay();
        }
        activeStride = pendingStride = targetStride;
        strideFadeCounter = 0;
    }

    std::uint32_t seed = firstSeed;
    for (auto& loop : loops)
    {
        // Without a stride change a glide may still be under way; it is ended here, as the cleared
        // ring holds nothing that could jump.
        if (loop.currentDelay != loop.targetDelay)
        {
            loop.currentDelay = loop.targetDelay;
            loop.followCurrentDelay();
        }
        loop.clear();
        loop.wander.restart (seed);
        // Unsigned wrap-around makes this seed * 2654435761 + 97 modulo 2^32. Each loop thus
        // wanders on its own sequence, and every reset starts the same sequences again.
        seed = 97u - seed * 1640531535u;
    }

    for (auto& chirp : chirps)
        chirp.clear();
    for (auto& filter : antiAlias)
        filter.reset();
    output.reset();
    for (auto* state : {&inputHighPass, &inputLowCut, &inputLowPass, &tapLowCut, &tapHighCut, &bodyFeed})
        state->reset();
    wobble.reset();
    resonance.reset();
    body.clear();
    inputSideResting = false;
}

// Returns n, or the number of samples written before the signal ran away. In that case the filters
// and rings stay as the failing run left them, and only reset clears them. Each run reads its
// input before writing its output, so input and out may be the same buffer.
int AmpNetwork::process (const float* input, float* out, int n, float highCutCoefficient,
                         float lowCutCoefficient) noexcept
{
    for (int done = 0; done < n;)
    {
        const bool fading = strideFadeCounter > 0;
        int run = std::min (chunkLength, n - done);
        // A run never crosses the end of a fade, so the counter reaches exactly zero and the swap
        // falls between two runs.
        if (fading)
            run = std::min (run, strideFadeCounter);
        // Each loop may shorten the run further, so the final length suits the most restrictive of
        // them.
        for (size_t k = 0; k < numLoops; ++k)
            run = loops[loopOrder[k]].runFor (run, fading);

        // In silence the conditioning and the chirp come to rest where a step no longer moves them: at zero, or
        // where their steps have flushed to zero below the smallest normal float while their states have not. From
        // there each sample gives the same values and leaves them as they are; the loops, the wobble and the body
        // still sound. Whether they rest is looked at only in silence, until they do.
        const bool silentRun = ! fading && isSilentBlock (input + done, run);
        // A run during a fade counts as not silent, because the resting test and passResting deal
        // with slot 0 only.
        if (! silentRun)
            inputSideResting = false;
        else if (! inputSideResting)
            inputSideResting = inputSideRestsInSilence();

        const float* weights = nullptr;
        if (silentRun && inputSideResting)
            passResting (run);
        else
        {
            conditionInput (input + done, run, fading);
            weights = chirp (run, fading);

            // An input so large that the chirp overflows would poison it and leave the network silent for good: that
            // counts as running away, from the start of the run.
            for (int i = 0; i < run; ++i)
                if (! std::isfinite (chirped[static_cast<size_t> (i)]))
                    return done;
        }
        // All loops are read before any ring is written, since closeLoops needs every loop's
        // return to form what goes into each ring.
        for (size_t k = 0; k < numLoops; ++k)
            loops[loopOrder[k]].readRun (returned[k].data(), taps[k].data(), weights, run, loopSettings,
                                         scratch.data());
        closeLoops<AmpLoop, numLoops> (
            {&loops[loopOrder[0]], &loops[loopOrder[1]], &loops[loopOrder[2]], &loops[loopOrder[3]]},
            {returned[0].data(), returned[1].data(), returned[2].data(), returned[3].data()}, chirped.data(), nullptr,
            run);
        voice (run);

        const int ranAway = writeOutput (out + done, run, highCutCoefficient, lowCutCoefficient);
        if (ranAway < run)
            return done + ranAway;

        if (fading)
        {
            strideFadeCounter -= run;
            if (strideFadeCounter == 0)
                endStrideFade();
        }
        done += run;
    }
    return n;
}

// Each stage below runs over the whole run with its filters in local copies, which the compiler keeps out of
// memory, so that the recursions of successive samples overlap.

void AmpNetwork::conditionInput (const float* input, int n, bool fading) noexcept
{
    auto highPass = inputHighPass, lowCut = inputLowCut, lowPass = inputLowPass;
    auto guard = antiAlias[0], guardB = antiAlias[1];
    for (int i = 0; i < n; ++i)
    {
        const auto at = static_cast<size_t> (i);
        // A NaN or infinite input sample is replaced by zero before it can enter the recursive
        // filters, where it would stay.
        const float doubled = 2.0f * highPass.highPass (finiteOrZero (input[i]), inputHighPassCoefficient);
        const float t = lowPass.process (lowCut.highPass (doubled, inputLowCutCoefficient), inputLowPassCoefficient);
        conditioned[at] = t;
        chirped[at] = guard.process (t);
        if (fading)
            chirpedB[at] = guardB.process (t);
    }
    inputHighPass = highPass;
    inputLowCut = lowCut;
    inputLowPass = lowPass;
    antiAlias[0] = guard;
    antiAlias[1] = guardB;
}

// Tries one silent step on copies, so a failed test leaves the live filters untouched. The
// comparison is exact because the values found here are then repeated for as long as the silence
// lasts, and even a tiny remaining movement would be frozen.
bool AmpNetwork::inputSideRestsInSilence() noexcept
{
    // One step of conditionInput on copies, with a silent input.
    auto highPass = inputHighPass, lowCut = inputLowCut, lowPass = inputLowPass;
    auto guard = antiAlias[0];
    const float doubled = 2.0f * highPass.highPass (0.0f, inputHighPassCoefficient);
    const float t = lowPass.process (lowCut.highPass (doubled, inputLowCutCoefficient), inputLowPassCoefficient);
    const float guarded = guard.process (t);

    if (! sameBits (highPass.state, inputHighPass.state) || ! sameBits (lowCut.state, inputLowCut.state) ||
        ! sameBits (lowPass.state, inputLowPass.state))
        return false;
    for (size_t k = 0; k < guard.sections.size(); ++k)
        if (! sameBits (guard.sections[k].s1, antiAlias[0].sections[k].s1) ||
            ! sameBits (guard.sections[k].s2, antiAlias[0].sections[k].s2))
            return false;

    float chirpedOut = 0.0f;
    // Asked last: the chirp can only rest under a constant input, and guarded is constant only
    // once the filters before it stand still.
    if (! chirps[0].restsUnder (guarded, chirpedOut))
        return false;
    restingConditioned = t;
    restingChirped = chirpedOut;
    return true;
}

void AmpNetwork::passResting (int n) noexcept
{
    // The conditioned signal is filled in as well as the chirped one, because voice hands it to
    // the wobble.
    std::fill_n (conditioned.begin(), n, restingConditioned);
    std::fill_n (chirped.begin(), n, restingChirped);
    chirps[0].passRest (n);
}

// The weights it returns are used again by every loop's readRun, which keeps the cascades' fade in
// step with the chirp's. A null return tells readRun to leave cascade B out.
const float* AmpNetwork::chirp (int n, bool fading) noexcept
{
    chirps[0].process (chirped.data(), n);
    if (! fading)
        return nullptr;

    chirps[1].process (chirpedB.data(), n);
    for (int i = 0; i < n; ++i)
    {
        const auto at = static_cast<size_t> (i);
        // The counter is only lowered after the run, so sample i subtracts its own offset: with
        // 100 left at the start of the run, sample 10 is weighted for 90 left.
        fadeWeights[at] = fadeWeight (strideFadeCounter - i, timing.crossfadeLength);
        chirped[at] += (chirpedB[at] - chirped[at]) * fadeWeights[at];
    }
    return fadeWeights.data();
}

void AmpNetwork::voice (int n) noexcept
{
    // The taps' sum feeds the body below 100 Hz; its band from 41.8 to 800 Hz is the tank's own sound.
    auto feed = bodyFeed, lowCut = tapLowCut, highCut = tapHighCut;
    for (int i = 0; i < n; ++i)
    {
        const auto at = static_cast<size_t> (i);
        float sum = 0.0f;
        for (size_t k = 0; k < numLoops; ++k)
            sum += taps[k][at];
        bodyInput[at] = feed.process (sum, bodyLowPassCoefficient);
        tank[at] = highCut.process (lowCut.highPass (sum, tapLowCutCoefficient), tapHighCutCoefficient);
    }
    bodyFeed = feed;
    tapLowCut = lowCut;
    tapHighCut = highCut;

    static_assert (chunkLength <= AmpWobble::maxRun);
    wobble.processRun (conditioned.data(), tank.data(), n);

    // The resonance at 861 Hz: the band output of the state-variable filter is the mean of its first state before and
    // after the step.
    auto resonator = resonance;
    // The filter's band output peaks at 1 / damping, so multiplying by the damping makes the peak
    // 1 and resonanceLevel the true share added at the centre, 4.2 percent of the tank.
    const float resonanceGain = resonanceLevel * resonanceDamping;
    for (int i = 0; i < n; ++i)
    {
        const auto at = static_cast<size_t> (i);
        const float before = resonator.ic1;
        resonator.process (tank[at], resonanceCoefficients);
        tank[at] += resonanceGain * 0.5f * (before + resonator.ic1);
    }
    resonance = resonator;

    body.process (bodyInput.data(), bodyOutput.data(), n);
}

// Returns the index of the first sample that is not finite or exceeds outputGuardLimit; that
// sample and those after it are not written.
int AmpNetwork::writeOutput (float* out, int n, float highCutCoefficient, float lowCutCoefficient) noexcept
{
    auto filters = output;
    int i = 0;
    for (; i < n; ++i)
    {
        const auto at = static_cast<size_t> (i);
        float o = filters.bodyLowPass.process (bodyOutput[at], bodyLowPassCoefficient);
        o = filters.bodyHighPassFirst.highPass (o, bodyHighPassCoefficient);
        o = filters.bodyHighPassSecond.highPass (o, bodyHighPassCoefficient);
        o = bodyLevel * o + tank[at];
        o = filters.highPass.highPass (o, outputHighPassCoefficient);
        o = filters.highCut.process (o, highCutCoefficient);
        o = filters.lowCut.highPass (o, lowCutCoefficient);
        // Two fourth-order low-passes in series, so the top end falls at 48 dB per octave.
        o = filters.lowPasses[1].process (filters.lowPasses[0].process (o));
        o *= outputGain;
        const float lows = filters.tilt.process (o, tiltCoefficient);
        // Splits the signal at 700 Hz and tilts it: what lies above is raised by 1.75 dB, a factor
        // of about 1.22, and the lows are lowered by the same amount, about 0.82.
        o = (o - lows) * tiltUp + lows * tiltDown;

        // The finite test is needed beside the limit, as a NaN compares false with any limit and
        // would slip through.
        if (! std::isfinite (o) || std::abs (o) > outputGuardLimit)
            break;
        out[i] = o;
    }
    output = filters;
    return i;
}
} // namespace qel::fx::spring
