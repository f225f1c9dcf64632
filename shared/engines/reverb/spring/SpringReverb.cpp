/*
 * Turns a mono input into a stereo wet signal by running one of two networks, the clean spring
 * lines or the amp tank, in blocks that are cut into short runs. The setters clamp their value,
 * store it and recompute the coefficients that depend on it, and process then works from those
 * coefficients. Tension reaches the clean lines in two ways: the loop delay glides continuously,
 * while the chain length moves in steps through a fade from chain A to chain B. Both networks
 * report how many good samples they wrote, and a short count makes runNetwork clear all state.
 * Call prepare before process, which writes silence until then.
 */
#include "shared/engines/reverb/spring/SpringReverb.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/SilentBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace qel::fx
{
namespace
{
    // The second channel's loops are 3.1 % longer, so 38.6 ms becomes about 39.8 ms and the two
    // sides do not repeat in step.
    constexpr std::array<double, spring::channelCount> channelFactors{1.0, 1.031};

    constexpr double dispersionBaseSeconds = 0.0003;
    constexpr int longestStep = 4;                  // the tension step with the longest chain stages
    constexpr double modulationDepthShare = 0.0009; // of the base delay
    constexpr double modulationBaseHz = 0.31, modulationRatio = 1.37;
    constexpr float phasePerSpring = 0.17f, phasePerChannel = 0.41f; // cycles
    constexpr double ringMargin = 1.05;

    constexpr double inputLowPassHz = 5500.0, inputLowCutHz = 60.0;
    constexpr double loopHighPassHz = 198.0, loopLowPassHz = 5760.0;
    // Both bases are raised to the tension factor in updateDecayGains, so they hold as written at
    // middle tension, where the factor is 1.
    constexpr float loopHighPassKeepBase = 0.09f, loopBlendBase = 0.74f;
    constexpr double shelfHz = 260.0;
    constexpr float shelfLift = 0.9f;
    constexpr float outputGain = 0.47f / std::numbers::sqrt3_v<float>; // over the square root of the three springs
    constexpr float crossFeed = 0.52f;
    // Scales the cross-mix back to unit power: 1 / sqrt (1 + 0.2704) is about 0.887, so a signal
    // in one channel alone leaves at 0.887 and 0.461, whose squares add up to 1.
    const float crossFeedNormal = 1.0f / std::sqrt (1.0f + crossFeed * crossFeed);

    constexpr double glideSeconds = 0.05;
    constexpr double crossfadeSeconds = 0.025, warmupSeconds = 0.04, switchFadeSeconds = 0.01;

    constexpr float shortestDecay = 0.4f, longestDecay = 5.0f;
    constexpr float lowestLowCut = 20.0f, highestLowCut = 800.0f;
    constexpr float lowestHighCut = 1000.0f, highestHighCut = 20000.0f;

} // namespace

// The low cut subtracts a low-passed copy from the signal. The shelf adds 0.9 of a low-passed
// copy, so the gain approaches 1.9 well below its corner and 1 well above it, before outputGain.
float SpringReverb::OutputSide::process (float x, float highCutC, float lowCutC, float shelfC) noexcept
{
    const float high = highCut.process (x, highCutC);
    const float band = high - lowCut.process (high, lowCutC);
    return (band + shelfLift * shelf.process (band, shelfC)) * outputGain;
}

void SpringReverb::OutputSide::reset() noexcept
{
    highCut.reset();
    lowCut.reset();
    shelf.reset();
}

// Eight steps make an octave of length. At 48 kHz step 0 gives 14.4 samples, step 4 about 20.4 and
// step -4 about 10.2.
double SpringReverb::chainBaseSamples (int step) const noexcept
{
    return sampleRate * dispersionBaseSeconds * std::exp2 (step / 8.0);
}

double SpringReverb::nominalDelaySamples (int line) const noexcept
{
    const auto channel = static_cast<size_t> (line / spring::springsPerChannel);
    const auto index = static_cast<size_t> (line % spring::springsPerChannel);
    return channelFactors[channel] * spring::springDelaysMs[index] * 0.001 * sampleRate;
}

void SpringReverb::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);

    inputLowPassCoefficient = onePoleCoefficient (inputLowPassHz, sampleRate);
    inputLowCutCoefficient = onePoleCoefficient (inputLowCutHz, sampleRate);
    highCutCoefficient = onePoleCoefficient (highCutHz, sampleRate);
    lowCutCoefficient = onePoleCoefficient (lowCutHz, sampleRate);
    shelfCoefficient = onePoleCoefficient (shelfHz, sampleRate);
    glideCoefficient = timeConstantCoefficient (glideSeconds, sampleRate);
    crossfadeLength = std::max (1, static_cast<int> (crossfadeSeconds * sampleRate));
    warmupLength = std::max (0, static_cast<int> (warmupSeconds * sampleRate));

    // All three steps agree from here on, so no fade is pending and chain A already has the length
    // that the tension asks for.
    activeStep = pendingStep = targetStep;
    tensionFadeCounter = 0;
    const double base = chainBaseSamples (targetStep);
    // Chains get storage for the longest step now, because later step changes only call setLengths
    // from noexcept code.
    const double longestBase = chainBaseSamples (std::max (longestStep, targetStep));

    std::array<float, spring::lineCount> lfoDepths{};
    int longestRing = 0;
    for (int l = 0; l < spring::lineCount; ++l)
    {
        auto& line = lines[static_cast<size_t> (l)];
        const int channel = l / spring::springsPerChannel;
        const int index = l % spring::springsPerChannel;

        for (auto* chain : {&line.chainA, &line.chainB})
        {
            chain->allocate (longestBase);
            chain->setCoefficient (dispersionCoefficient);
            chain->setLengths (base);
        }

        const double nominal = nominalDelaySamples (l);
        line.targetDelay = line.currentDelay = nominal * static_cast<double> (tensionFactor);
        // Needs chain A's lengths and currentDelay set first: the ring supplies what the chain's
        // own delay leaves of the loop, with a floor of 2 samples.
        line.followCurrentDelay();
        const int chainDelay = line.chainA.getTotalDelay();
        line.loopSeconds = (chainDelay + static_cast<double> (line.baseDelay)) / sampleRate;
        line.lfoDepth = static_cast<float> (modulationDepthShare * line.baseDelay);

        const int length =
            static_cast<int> (ringMargin * std::max (static_cast<double> (line.baseDelay), nominal - chainDelay) +
                              8.0) +
            4;
        const int capacity = std::max (length, static_cast<int> (ringMargin * std::numbers::sqrt2 * nominal + 8.0) + 4);
        line.ring.resize (capacity);
        line.ring.setActiveLength (length);
        longestRing = std::max (longestRing, capacity);

        // The three springs swing at about 0.31, 0.42 and 0.58 Hz. The starting phases differ for
        // all six lines and stay below one cycle, the largest being 0.34 + 0.41 = 0.75.
        line.lfoIncrement = static_cast<float> (modulationBaseHz * std::pow (modulationRatio, index) / sampleRate);
        line.lfoPhase = phasePerSpring * static_cast<float> (index) + phasePerChannel * static_cast<float> (channel);
        lfoDepths[static_cast<size_t> (l)] = line.lfoDepth;
    }
    // growWithinCapacity leaves a ring as it is when the scratch is shorter than the ring's active
    // length, so this is sized for the largest capacity of all lines.
    growScratch.assign (static_cast<size_t> (longestRing), 0.0f);

    switchFadeRemaining = 0;
    // Must be settled before applyModeFilters, since updateDecayGains tunes the clean lines only
    // when the amp is not active.
    ampActive = ampRequested;
    switchFadeLength = std::max (1, static_cast<int> (switchFadeSeconds * sampleRate));

    amp.prepare (sampleRate, tensionFactor, dispersionCoefficient, lfoDepths,
                 {glideCoefficient, warmupLength, crossfadeLength});
    // Set before reset, which returns at once while this is false.
    prepared = true;
    applyModeFilters();
    reset();
}

void SpringReverb::reset() noexcept
{
    if (! prepared)
        return;

    // A pending chain change is settled at once, as the end of a fade that is not heard.
    if (tensionFadeCounter > 0 || activeStep != targetStep)
    {
        const double base = chainBaseSamples (targetStep);
        for (auto& line : lines)
        {
            // The lengths come before followCurrentDelay, which subtracts chain A's delay. Chain B
            // can keep its old lengths, as beginTensionFade sets and clears it before its next
            // use.
            line.chainA.setLengths (base);
            line.currentDelay = line.targetDelay;
            line.followCurrentDelay();
        }
        activeStep = pendingStep = targetStep;
        tensionFadeCounter = 0;
    }

    for (auto& line : lines)
    {
        // A tension change too small to alter the step starts no fade but can still leave the
        // delay gliding.
        if (line.currentDelay != line.targetDelay)
        {
            line.currentDelay = line.targetDelay;
            line.followCurrentDelay();
        }
        line.clear();
    }
    inputLowPass.reset();
    inputLowCut.reset();
    for (auto& side : sides)
        side.reset();
    amp.reset();
}

// Looser springs ring longer: at a factor of sqrt (2) a decay of 1.8 s becomes about 2.0 s, and at
// its inverse about 1.62 s.
float SpringReverb::effectiveDecaySeconds() const noexcept
{
    return tensionFactor == 1.0f ? decaySeconds : decaySeconds * std::pow (tensionFactor, 0.3f);
}

void SpringReverb::setDecay (float seconds) noexcept
{
    if (std::isnan (seconds))
        return;
    const float clamped = std::clamp (seconds, shortestDecay, longestDecay);
    if (clamped == decaySeconds)
        return;
    decaySeconds = clamped;
    updateDecayGains();
}

// The middle setting gives factor 1 and step 0. An amount of 0.6 gives v = -0.1, a factor of about
// 0.933, coefficient -0.652 and step lround (-0.8) = -1. The factor follows the control
// continuously, but the step has only nine values, so small moves glide the delay without a chain
// fade.
void SpringReverb::setTension (float amount) noexcept
{
    if (std::isnan (amount))
        return;
    const float c = std::clamp (amount, 0.0f, 1.0f);
    const float v = (1.0f - 2.0f * c) / 2.0f; // -0.5 .. 0.5
    const float coefficient = -0.62f - 0.32f * (c - 0.5f);
    const float factor = std::exp2 (v);
    const int step = static_cast<int> (std::lround (8.0f * v));

    if (coefficient != dispersionCoefficient)
    {
        dispersionCoefficient = coefficient;
        for (auto& line : lines)
        {
            // Both chains take the coefficient at once, so a fade in progress blends two chains
            // that differ in length but not in coefficient.
            line.chainA.setCoefficient (coefficient);
            line.chainB.setCoefficient (coefficient);
        }
        amp.setDispersion (coefficient);
    }

    if (factor != tensionFactor || step != targetStep)
    {
        tensionFactor = factor;
        targetStep = step;
        // Before prepare the values are just stored; prepare builds the lines from tensionFactor
        // and targetStep.
        if (prepared)
            updateTension();
    }
}

void SpringReverb::updateTension() noexcept
{
    for (int l = 0; l < spring::lineCount; ++l)
    {
        auto& line = lines[static_cast<size_t> (l)];
        line.targetDelay = nominalDelaySamples (l) * static_cast<double> (tensionFactor);
        // Taken from the target rather than the gliding delay, so the loop gains are set once for
        // the final length.
        line.loopSeconds = line.targetDelay / sampleRate;
        // delayInRun limits a read to the ring length less 3. The test uses the whole loop, chain
        // included, so the ring grows before a read could meet that limit.
        if (line.targetDelay > line.ring.getLength() - 3)
            spring::growWithinCapacity (line.ring, growScratch);
    }
    amp.setTensionFactor (tensionFactor);

    // A step that changes during a fade waits in targetStep, and endTensionFade picks it up.
    // Restarting here would clear chain B while it is audible.
    if (tensionFadeCounter == 0 && activeStep != targetStep)
        beginTensionFade();
    updateDecayGains();
}

void SpringReverb::beginTensionFade() noexcept
{
    pendingStep = targetStep;
    const double base = chainBaseSamples (pendingStep);
    for (auto& line : lines)
    {
        line.chainB.setLengths (base);
        line.chainB.clear();
    }
    // Chain B starts empty and fills during the warm-up, where its weight is 0. At 48 kHz that is
    // 1920 samples, followed by a crossfade of 1200.
    tensionFadeCounter = warmupLength + crossfadeLength;
}

void SpringReverb::endTensionFade() noexcept
{
    // The swap also moves baseDelay to the position chain B was read from, so the loop keeps its
    // total length.
    for (auto& line : lines)
        line.takeChainB();
    activeStep = pendingStep;
    if (targetStep != activeStep)
        beginTensionFade();
}

void SpringReverb::setLowCut (float hz) noexcept
{
    if (std::isnan (hz))
        return;
    const float clamped = std::clamp (hz, lowestLowCut, highestLowCut);
    if (clamped == lowCutHz)
        return;
    lowCutHz = clamped;
    lowCutCoefficient = onePoleCoefficient (lowCutHz, sampleRate);
}

void SpringReverb::setHighCut (float hz) noexcept
{
    if (std::isnan (hz))
        return;
    const float clamped = std::clamp (hz, lowestHighCut, highestHighCut);
    if (clamped == highCutHz)
        return;
    highCutHz = clamped;
    highCutCoefficient = onePoleCoefficient (highCutHz, sampleRate);
}

// ampActive changes when the fade ends, not here. Switching back during the fade does not cancel
// it: process then restarts the same network from silence.
void SpringReverb::setAmp (bool on) noexcept
{
    ampRequested = on;
    if (on != ampActive && switchFadeRemaining == 0)
        switchFadeRemaining = switchFadeLength;
}

void SpringReverb::applyModeFilters() noexcept
{
    const float highPass = onePoleCoefficient (loopHighPassHz, sampleRate);
    const float lowPass = onePoleCoefficient (loopLowPassHz, sampleRate);
    for (auto& line : lines)
    {
        line.filter.highPassCoefficient = highPass;
        line.filter.lowPassCoefficient = lowPass;
    }
    updateDecayGains();
}

// The gain brings a loop down 60 dB in 0.91 of the decay time. For 38.6 ms and 1.8 s that is
// 10^(-0.1158 / 1.638), about 0.85. Before prepare loopSeconds is 0, and the cap turns the
// resulting gain of 1 into 0.995.
void SpringReverb::updateDecayGains() noexcept
{
    const float decay = effectiveDecaySeconds();
    if (! ampActive)
    {
        // The lower limit takes effect at loose tension: 0.09^1.414 is about 0.033 and becomes
        // 0.05.
        const float keep = std::clamp (std::pow (loopHighPassKeepBase, tensionFactor), 0.05f, 1.0f);
        const float blend = std::clamp (std::pow (loopBlendBase, tensionFactor), 0.05f, 1.0f);
        for (auto& line : lines)
        {
            const double gain = std::pow (10.0, -3.0 * line.loopSeconds / (static_cast<double> (decay) * 0.91));
            line.filter.loopGain = static_cast<float> (std::min (gain, 0.995));
            line.filter.highPassKeep = keep;
            line.filter.blend = blend;
        }
    }
    amp.updateGains (decay, decaySeconds, ampActive);
}

void SpringReverb::process (const float* monoIn, float* outLeft, float* outRight, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (! prepared)
    {
        std::fill_n (outLeft, numSamples, 0.0f);
        std::fill_n (outRight, numSamples, 0.0f);
        return;
    }

    int done = 0;
    int ran = 0;
    if (switchFadeRemaining >= 1)
    {
        // The running network fades out linearly; the other starts from silence once the fade has ended.
        const int fadeSamples = std::min (switchFadeRemaining, numSamples);
        ran = runNetwork (monoIn, outLeft, outRight, fadeSamples);
        for (int i = 0; i < ran; ++i)
        {
            // Counts from the remaining length, so the ramp continues across blocks. With a length
            // of 480 it runs from 479/480 to exactly 0.
            const float gain = static_cast<float> (switchFadeRemaining - 1 - i) / static_cast<float> (switchFadeLength);
            outLeft[i] *= gain;
            outRight[i] *= gain;
        }
        switchFadeRemaining -= fadeSamples;
        if (switchFadeRemaining == 0)
        {
            // The order matters: applyModeFilters tunes the gains for the network that is now
            // active, and those of the clean lines were left alone while the amp ran.
            ampActive = ampRequested;
            applyModeFilters();
            reset();
        }
        done = fadeSamples;
        if (ran < fadeSamples)
            done = ran; // ran away: silence to the end of the block
    }

    if (done == ran && done < numSamples)
        done += runNetwork (monoIn + done, outLeft + done, outRight + done, numSamples - done);

    std::fill (outLeft + done, outLeft + numSamples, 0.0f);
    std::fill (outRight + done, outRight + numSamples, 0.0f);
}

int SpringReverb::runNetwork (const float* in, float* outLeft, float* outRight, int n) noexcept
{
    int ran = 0;
    if (ampActive)
    {
        ran = amp.process (in, outLeft, n, highCutCoefficient, lowCutCoefficient);
        std::copy (outLeft, outLeft + ran, outRight);
    }
    else
    {
        ran = processClean (in, outLeft, outRight, n);
    }

    // A short count means the output left its limits. The bad values are still in the delays and
    // filters, so everything is cleared.
    if (ran < n)
        reset();
    return ran;
}

int SpringReverb::processClean (const float* in, float* outLeft, float* outRight, int n) noexcept
{
    const int channels = stereo ? 2 : 1;
    const int linesRunning = channels * spring::springsPerChannel;

    // In silence the input filters come to rest where a step no longer moves them: at zero, or where a step has
    // flushed to zero below the smallest normal float while the state has not. From there each sample gives the same
    // value and leaves them as they are, so that one step stands for the block.
    auto restingLowPass = inputLowPass, restingLowCut = inputLowCut;
    const float restingFeed =
        restingLowCut.highPass (restingLowPass.process (0.0f, inputLowPassCoefficient), inputLowCutCoefficient);
    // The block is scanned for silence last, and only if both filters are already at rest.
    const bool inputRests = sameBits (restingLowPass.state, inputLowPass.state) &&
                            sameBits (restingLowCut.state, inputLowCut.state) && isSilentBlock (in, n);

    for (int done = 0; done < n;)
    {
        const bool fading = tensionFadeCounter > 0;
        int run = std::min (spring::chunkLength, n - done);
        // Ends a run exactly where the fade ends, so the chains swap between runs. runFor may
        // shorten the run further but returns at least 1, so the loop advances.
        if (fading)
            run = std::min (run, tensionFadeCounter);
        for (int l = 0; l < linesRunning; ++l)
            run = lines[static_cast<size_t> (l)].runFor (run, fading);

        // The band fed to every line.
        if (inputRests)
            std::fill_n (feed.begin(), run, restingFeed);
        else
        {
            auto lowPass = inputLowPass, lowCut = inputLowCut; // local copies, which the compiler keeps out of memory
            for (int i = 0; i < run; ++i)
            {
                // A NaN or infinity would otherwise stay in the filter state and from there enter
                // every loop.
                const float a = lowPass.process (finiteOrZero (in[done + i]), inputLowPassCoefficient);
                feed[static_cast<size_t> (i)] = lowCut.highPass (a, inputLowCutCoefficient);
            }
            inputLowPass = lowPass;
            inputLowCut = lowCut;
        }

        const float* weights = nullptr;
        if (fading)
        {
            for (int i = 0; i < run; ++i)
                fadeWeights[static_cast<size_t> (i)] = spring::fadeWeight (tensionFadeCounter - i, crossfadeLength);
            weights = fadeWeights.data();
        }

        // All reads come before closeLoops writes the rings, because delayInRun counts on a ring
        // that has not yet advanced.
        for (int l = 0; l < linesRunning; ++l)
            lines[static_cast<size_t> (l)].readRun (returned[static_cast<size_t> (l)].data(), weights, run,
                                                    glideCoefficient, scratch.data());

        for (int c = 0; c < channels; ++c)
        {
            const auto first = static_cast<size_t> (c * spring::springsPerChannel);
            spring::closeLoops<spring::SpringLine, spring::springsPerChannel> (
                {&lines[first], &lines[first + 1], &lines[first + 2]},
                {returned[first].data(), returned[first + 1].data(), returned[first + 2].data()}, feed.data(),
                sums[static_cast<size_t> (c)].data(), run);
        }

        const int ranAway = writeOutput (outLeft + done, outRight + done, run);
        // Leaving before the fade counter is updated does no harm, as the reset in runNetwork
        // settles the fade.
        if (ranAway < run)
            return done + ranAway;

        if (fading)
        {
            tensionFadeCounter -= run;
            if (tensionFadeCounter == 0)
                endTensionFade();
        }
        done += run;
    }
    return n;
}

int SpringReverb::writeOutput (float* outLeft, float* outRight, int n) noexcept
{
    auto left = sides[0], right = sides[1]; // local copies, which the compiler keeps out of memory
    int i = 0;
    for (; i < n; ++i)
    {
        const auto at = static_cast<size_t> (i);
        float l = 0.0f, r = 0.0f;
        if (stereo)
        {
            const float first = sums[0][at], second = sums[1][at];
            l = left.process ((first + crossFeed * second) * crossFeedNormal, highCutCoefficient, lowCutCoefficient,
                              shelfCoefficient);
            r = right.process ((second + crossFeed * first) * crossFeedNormal, highCutCoefficient, lowCutCoefficient,
                               shelfCoefficient);
        }
        else
        {
            // In mono just the first side's filters run, and the second side keeps its state.
            l = r = left.process (sums[0][at], highCutCoefficient, lowCutCoefficient, shelfCoefficient);
        }

        // Checked before storing, so the offending sample never reaches the output. isfinite is
        // needed as well because a NaN compares false with the limit.
        if (! std::isfinite (l) || ! std::isfinite (r) || std::abs (l) > outputGuardLimit ||
            std::abs (r) > outputGuardLimit)
            break;
        outLeft[i] = l;
        outRight[i] = r;
    }
    sides[0] = left;
    sides[1] = right;
    return i;
}
} // namespace qel::fx
