#include "shared/engines/reverb/ShimmerReverb.h"

#include "shared/engines/dsp/ExpTanh.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/SilentBlock.h"
#include "shared/engines/reverb/ControlChange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace qel::fx
{
namespace
{

    [[nodiscard]] bool holdsOnlyZeros (const DelayRing& ring) noexcept
    {
        return std::all_of (ring.data(), ring.data() + ring.getLength(), [] (float x) { return x == 0.0f; });
    }

    constexpr std::array<float, 8> inputAllpassMs{2.31f, 3.59f, 5.77f, 7.11f, 8.93f, 10.71f, 12.29f, 13.97f};
    constexpr std::array<float, 8> inputAllpassWeights{1.06f, 1.06f, 1.0f, 1.0f, 0.92f, 0.92f, 0.84f, 0.84f};
    constexpr float inputDiffusion = 0.8f;
    constexpr std::array<float, 3> leftAllpassMs{9.31f, 15.73f, 23.11f};
    constexpr std::array<float, 3> rightAllpassMs{11.47f, 19.31f, 28.73f};
    constexpr float outputDiffusion = 0.62f; // positive on the left, negative on the right

    // Fixed voicing.
    constexpr float bassDamping = 0.4f;
    constexpr float preDelaySetting = -1.0f; // negative: follows the decay
    constexpr float detuneSemitones = 0.0f;

    constexpr float minDecay = 0.5f, maxDecay = 10.0f;
    constexpr float minLowCut = 20.0f, maxLowCut = 800.0f;
    constexpr float minHighCut = 1000.0f, maxHighCut = 20000.0f;

    constexpr double preDelayRingSeconds = 0.08;
    constexpr double shimmerRingSeconds = 0.4;
    constexpr int ringPadding = 4;

    constexpr double glideSeconds = 0.3;
    constexpr double cutGlideSeconds = 0.05;

    constexpr double bassHz = 240.0;
    constexpr float bassBoost = 0.85f;
    constexpr float width = 1.6f;
    // A fixed cross-feed of 0.05 between the output chains, power-normalised.
    constexpr float crossFeed = 0.02501607f;         // (1 - sqrt (1 - 0.05^2)) / 0.05
    constexpr float crossFeedNormalise = 0.9996872f; // 1 / sqrt (1 + crossFeed^2)

    constexpr double pitchHighPassHz = 20.0, pitchLowPassHz = 3200.0;
    constexpr double secondReadMs = 8.0;
    constexpr float shifterJitter = 0.25f;
    constexpr float feedWithShift = 0.555f, feedWithoutShift = 0.3f;
    constexpr float feedActiveAbove = 1e-6f;

    [[nodiscard]] float samples (double milliseconds, double sampleRate) noexcept
    {
        return static_cast<float> (sampleRate * milliseconds / 1000.0);
    }

    void jumpToTarget (juce::SmoothedValue<float>& ramp) noexcept
    {
        ramp.setCurrentAndTargetValue (ramp.getTargetValue());
    }
} // namespace

//==============================================================================
void ShimmerReverb::PitchPath::processRun (const float* x, int n, Outputs& outputs) noexcept
{
    std::array<std::array<float, maxRun>, 2> reads{};
    const float shortest = std::min (delay.getCurrentValue(), delay.getTargetValue());
    if (shortest > static_cast<float> (n + 3))
    {
        // Every read's newest point lies further back than the run is long, so the run's reads come before its
        // writes: each delay limited as DelayRing::readCubic limits it, then shortened by the samples not yet
        // written.
        const auto longest = static_cast<float> (ring.getLength() - 3);
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t> (i);
            const float d = delay.getNextValue();
            reads[0][k] = std::clamp (d, 2.0f, longest) - static_cast<float> (i);
            reads[1][k] = std::clamp (d + secondReadOffset, 2.0f, longest) - static_cast<float> (i);
        }
        for (auto& read : reads)
            ring.readCubicRun (read.data(), read.data(), n);
        ring.writeRun (x, n);
    }
    else // a delay of a few samples, at a very low sample rate
    {
        for (size_t k = 0; k < static_cast<size_t> (n); ++k)
        {
            ring.write (x[k]);
            const float d = delay.getNextValue();
            reads[0][k] = ring.readCubic (d);
            reads[1][k] = ring.readCubic (d + secondReadOffset);
            ring.advance();
        }
    }

    for (size_t c = 0; c < shifters.size(); ++c)
    {
        shifters[c].processRun (reads[c].data(), n);
        for (size_t k = 0; k < static_cast<size_t> (n); ++k)
        {
            const float shifted = lowPass[c].process (reads[c][k], lowPassCoefficient);
            outputs[c][k] = finiteOrZero (tanhByExp (highPass[c].highPass (shifted, highPassCoefficient)));
        }
        lastOutputs[c] = outputs[c][static_cast<size_t> (n - 1)];
    }
}

void ShimmerReverb::PitchPath::reset() noexcept
{
    ring.clear();
    for (auto& f : lowPass)
        f.reset();
    for (auto& f : highPass)
        f.reset();
    lastOutputs.fill (0.0f);
}

void ShimmerReverb::CutFilter::reset() noexcept
{
    for (auto& channel : stages)
        for (auto& stage : channel)
            stage.reset();
}

//==============================================================================
ShimmerReverb::ShimmerReverb()
{
    updatePitchPath();
}

void ShimmerReverb::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);

    network.prepare (sampleRate);

    for (size_t k = 0; k < inputAllpasses.size(); ++k)
        inputAllpasses[k].prepare (sampleRate, inputAllpassMs[k],
                                   std::clamp (inputDiffusion * inputAllpassWeights[k], 0.05f, 0.85f));
    for (size_t k = 0; k < leftAllpasses.size(); ++k)
    {
        leftAllpasses[k].prepare (sampleRate, leftAllpassMs[k], outputDiffusion);
        rightAllpasses[k].prepare (sampleRate, rightAllpassMs[k], -outputDiffusion);
    }

    preDelayRing.resize (ringPadding + static_cast<int> (preDelayRingSeconds * sampleRate));
    preDelay.reset (sampleRate, glideSeconds);
    outputLevel.reset (sampleRate, glideSeconds);

    lowCut.coefficient.reset (sampleRate, cutGlideSeconds);
    highCut.coefficient.reset (sampleRate, cutGlideSeconds);
    setCutTargets();
    jumpToTarget (lowCut.coefficient);
    jumpToTarget (highCut.coefficient);
    bassCoefficient = onePoleCoefficient (bassHz, sampleRate);

    for (auto& shifter : pitchPath.shifters)
        shifter.initialise (sampleRate);
    pitchPath.ring.resize (ringPadding + static_cast<int> (shimmerRingSeconds * sampleRate));
    pitchPath.feedGain.reset (sampleRate, glideSeconds);
    pitchPath.delay.reset (sampleRate, glideSeconds);

    reset();
    updateDecayValues();

    jumpToTarget (preDelay);
    jumpToTarget (outputLevel);
    jumpToTarget (pitchPath.feedGain);
    jumpToTarget (pitchPath.delay);
    network.jumpToTargets();
}

void ShimmerReverb::reset() noexcept
{
    network.reset();
    for (auto* chain : {&leftAllpasses, &rightAllpasses})
        for (auto& allpass : *chain)
            allpass.ring.clear();
    for (auto& allpass : inputAllpasses)
        allpass.ring.clear();
    preDelayRing.clear();
    lowCut.reset();
    highCut.reset();
    for (auto& f : bass)
        f.reset();
    silentSamples = 0;
    emptiedStages = 0;

    pitchPath.reset();
    for (auto& shifter : pitchPath.shifters)
        shifter.initialise (sampleRate);
    updatePitchPath();
}

//==============================================================================
void ShimmerReverb::setDecay (float seconds) noexcept
{
    if (! std::isfinite (seconds))
        return;
    seconds = std::clamp (seconds, minDecay, maxDecay);
    if (differsBeyondRounding (seconds, decaySeconds))
    {
        decaySeconds = seconds;
        dirty = true;
    }
}

void ShimmerReverb::setDamping (float amount) noexcept
{
    if (! std::isfinite (amount))
        return;
    const float factor = 0.75f - 0.6f * std::clamp (amount, 0.0f, 1.0f);
    if (differsBeyondRounding (factor, damping))
    {
        damping = factor;
        dirty = true;
    }
}

void ShimmerReverb::setLowCut (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;
    lowCutHz = std::clamp (hz, minLowCut, maxLowCut);
    setCutTargets();
}

void ShimmerReverb::setHighCut (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;
    highCutHz = std::clamp (hz, minHighCut, maxHighCut);
    setCutTargets();
}

void ShimmerReverb::setCutTargets() noexcept
{
    // Off is the open end of each filter: coefficient 0 for the high-pass, 1 (the input itself) for the low-pass,
    // so that switching a cut on or off glides from or to open rather than through 0 Hz.
    lowCut.coefficient.setTargetValue (lowCutHz <= minLowCut ? 0.0f : onePoleCoefficient (lowCutHz, sampleRate));
    highCut.coefficient.setTargetValue (highCutHz >= maxHighCut ? 1.0f : onePoleCoefficient (highCutHz, sampleRate));
}

void ShimmerReverb::setOctave (int octaves) noexcept
{
    const float semitones = static_cast<float> (std::clamp (octaves, -1, 1) * 12);
    if (semitones != octaveSemitones)
    {
        octaveSemitones = semitones;
        updatePitchPath();
    }
}

void ShimmerReverb::setShimmerLevel (float level) noexcept
{
    if (! std::isfinite (level))
        return;
    level = std::clamp (level, 0.0f, 1.0f);
    if (differsBeyondRounding (level, shimmerLevel))
    {
        shimmerLevel = level;
        pitchPath.feedGain.setTargetValue (shimmerFeedTarget());
    }
}

float ShimmerReverb::shimmerFeedTarget() const noexcept
{
    return shimmerLevel * shimmerLevel * shimmerLevel * (octaveSemitones != 0.0f ? feedWithShift : feedWithoutShift);
}

//==============================================================================
void ShimmerReverb::updatePitchPath() noexcept
{
    pitchPath.highPassCoefficient = onePoleCoefficient (pitchHighPassHz, sampleRate);
    pitchPath.lowPassCoefficient = onePoleCoefficient (pitchLowPassHz, sampleRate);
    pitchPath.secondReadOffset = samples (secondReadMs, sampleRate);
    for (auto& shifter : pitchPath.shifters)
        shifter.setJitter (shifterJitter);
    pitchPath.shifters[0].setPitch (octaveSemitones - detuneSemitones);
    pitchPath.shifters[1].setPitch (octaveSemitones + detuneSemitones);
    pitchPath.feedGain.setTargetValue (shimmerFeedTarget());
}

void ShimmerReverb::updateDecayValues() noexcept
{
    dirty = false;

    const float b = std::clamp ((decaySeconds - 0.5f) / 7.5f, 0.0f, 1.0f);
    const float size = 0.55f + 0.45f * std::sqrt (b);
    const float growth = std::pow (b, 0.7f);

    const float preDelayMs = preDelaySetting >= 0.0f ? preDelaySetting : 6.0f + 22.0f * growth;
    preDelay.setTargetValue (samples (preDelayMs, sampleRate));
    outputLevel.setTargetValue (std::pow (2.0f / decaySeconds, 0.41f));
    pitchPath.delay.setTargetValue (samples (38.4 + (147.1 - 38.4) * growth, sampleRate));
    network.setDecay (size, 1.4f * decaySeconds, damping, bassDamping);
}

//==============================================================================
void ShimmerReverb::process (const float* monoIn, float* outLeft, float* outRight, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (preDelayRing.isEmpty()) // not prepared
    {
        std::fill (outLeft, outLeft + numSamples, 0.0f);
        std::fill (outRight, outRight + numSamples, 0.0f);
        return;
    }
    if (dirty)
        updateDecayValues();

    // In silence the input chain empties to exact zeros stage by stage, from its start; an emptied stage that takes
    // only zeros gives only zeros and stays empty, so it is passed over. The network and the pitch path still sound.
    const bool silentBlock = isSilentBlock (monoIn, numSamples);
    if (silentBlock)
    {
        findEmptiedStages();
        silentSamples = std::min (silentSamples, std::numeric_limits<int>::max() - numSamples) + numSamples;
    }
    else
    {
        silentSamples = 0;
        emptiedStages = 0;
    }
    const int restingStages = silentBlock ? emptiedStages : 0;

    for (int start = 0; start < numSamples;)
    {
        const int run = network.runFor (std::min (numSamples - start, preDelayRunLimit()));
        std::array<float, maxRun> diffused, chainLeft, chainRight;
        diffuseInput (monoIn + start, diffused.data(), run, restingStages);

        // The loop filters of a sample do not wait for the mix of the one before it (the run's writes come after
        // all its reads), so the whole run's taps come first, then the pitch path over the run, then the mix.
        network.readRun (run);
        std::array<float, maxRun> taps, returnA, returnB;
        network.filterRun (run, chainLeft.data(), chainRight.data());
        for (size_t k = 0; k < static_cast<size_t> (run); ++k)
        {
            const float level = 0.25f * outputLevel.getNextValue();
            taps[k] = (chainLeft[k] + chainRight[k]) * 0.5f * level;
            chainLeft[k] *= level;
            chainRight[k] *= level;
        }
        shiftRun (taps.data(), returnA.data(), returnB.data(), run);
        network.mixRun (run, returnA.data(), returnB.data(), diffused.data());
        network.writeRun (run);

        const int finished = finishOutput (chainLeft.data(), chainRight.data(), outLeft + start, outRight + start, run);
        if (finished < run)
        {
            std::fill (outLeft + start + finished, outLeft + numSamples, 0.0f);
            std::fill (outRight + start + finished, outRight + numSamples, 0.0f);
            reset();
            return;
        }
        start += run;
    }
}

void ShimmerReverb::shiftRun (const float* taps, float* returnA, float* returnB, int n) noexcept
{
    // Each sample takes what the shifters returned the sample before, crossed over: shifter 2 feeds A, shifter 1
    // feeds B; nothing while the shimmer is silent, and then the path rests.
    std::array<float, maxRun> feeds;
    bool activeThroughout = true;
    for (size_t k = 0; k < static_cast<size_t> (n); ++k)
    {
        feeds[k] = pitchPath.feedGain.getNextValue();
        activeThroughout =
            activeThroughout && (feeds[k] > feedActiveAbove || pitchPath.feedGain.getTargetValue() > feedActiveAbove);
    }

    PitchPath::Outputs outputs;
    if (activeThroughout)
    {
        const auto before = pitchPath.lastOutputs;
        pitchPath.processRun (taps, n, outputs);
        for (size_t k = 0; k < static_cast<size_t> (n); ++k)
        {
            returnA[k] = feeds[k] * (k == 0 ? before[1] : outputs[1][k - 1]);
            returnB[k] = feeds[k] * (k == 0 ? before[0] : outputs[0][k - 1]);
        }
        return;
    }

    // The shimmer is silent, or falls silent within the run: sample by sample.
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        const bool active = feeds[k] > feedActiveAbove || pitchPath.feedGain.getTargetValue() > feedActiveAbove;
        returnA[k] = active ? feeds[k] * pitchPath.lastOutputs[1] : 0.0f;
        returnB[k] = active ? feeds[k] * pitchPath.lastOutputs[0] : 0.0f;
        if (active)
            pitchPath.processRun (taps + i, 1, outputs);
        else
        {
            pitchPath.delay.getNextValue();
            pitchPath.lastOutputs.fill (0.0f);
        }
    }
}

int ShimmerReverb::preDelayRunLimit() const noexcept
{
    // The run's reads come before its writes: each must lie further back than the run is long.
    const float shortest = std::min (preDelay.getCurrentValue(), preDelay.getTargetValue());
    return std::clamp (static_cast<int> (std::floor (shortest)) - 3, 1, maxRun);
}

void ShimmerReverb::findEmptiedStages() noexcept
{
    // The pre-delay ring is empty once it has taken silence for its whole length; an all-pass, once the stages before
    // it have emptied (so that it takes only zeros) and its ring holds only zeros.
    if (emptiedStages == 0 && silentSamples >= preDelayRing.getLength())
        emptiedStages = 1;
    while (emptiedStages >= 1 && emptiedStages <= static_cast<int> (inputAllpasses.size()) &&
           holdsOnlyZeros (inputAllpasses[static_cast<size_t> (emptiedStages - 1)].ring))
        ++emptiedStages;
}

void ShimmerReverb::diffuseInput (const float* in, float* out, int n, int restingStages) noexcept
{
    if (restingStages > 0)
    {
        // The pre-delay reads zeros at any delay; the delay still glides as it would. Its ring still takes the zeros,
        // as its reads fall between samples at positions worked out from the write position, whose rounding depends
        // on where that stands.
        static constexpr std::array<float, maxRun> zeros{};
        if (preDelay.isSmoothing())
            for (int i = 0; i < n; ++i)
                preDelay.getNextValue();
        std::fill_n (out, n, 0.0f);
        preDelayRing.writeRun (zeros.data(), n);
    }
    else
    {
        // Each delay limited as DelayRing::readCubic limits it, then shortened by the samples not yet written.
        const auto longest = static_cast<float> (preDelayRing.getLength() - 3);
        for (int i = 0; i < n; ++i)
        {
            const float d = preDelay.getNextValue();
            out[i] = (std::isfinite (d) ? std::clamp (d, 2.0f, longest) : 2.0f) - static_cast<float> (i);
        }
        preDelayRing.readCubicRun (out, out, n);

        std::array<float, maxRun> written;
        for (int i = 0; i < n; ++i)
            written[static_cast<size_t> (i)] = finiteOrZero (in[i]);
        preDelayRing.writeRun (written.data(), n);
    }

    // The all-passes after the pre-delay are stages 1 to 8. A resting one's ring is left as it stands: its read lies a
    // whole number of samples from the write position, and a ring of zeros reads the same wherever that lies.
    for (size_t k = 0; k < inputAllpasses.size(); ++k)
        if (static_cast<int> (k) + 1 >= restingStages)
            inputAllpasses[k].processRun (out, n);
}

int ShimmerReverb::finishOutput (float* chainLeft, float* chainRight, float* outLeft, float* outRight, int n) noexcept
{
    for (auto& allpass : leftAllpasses)
        allpass.processRun (chainLeft, n);
    for (auto& allpass : rightAllpasses)
        allpass.processRun (chainRight, n);

    for (int i = 0; i < n; ++i)
    {
        std::array<float, 2> out{(chainLeft[i] + crossFeed * chainRight[i]) * crossFeedNormalise,
                                 (chainRight[i] + crossFeed * chainLeft[i]) * crossFeedNormalise};

        const float lowCutCoefficient = lowCut.coefficient.getNextValue();
        const float highCutCoefficient = highCut.coefficient.getNextValue();
        for (size_t c = 0; c < out.size(); ++c)
        {
            if (lowCutCoefficient > 0.0f)
                for (auto& stage : lowCut.stages[c])
                    out[c] = stage.highPass (out[c], lowCutCoefficient);
            if (highCutCoefficient < 1.0f)
                for (auto& stage : highCut.stages[c])
                    out[c] = stage.process (out[c], highCutCoefficient);
        }
        if (lowCutCoefficient <= 0.0f)
            lowCut.reset();
        if (highCutCoefficient >= 1.0f)
            highCut.reset();

        const float m = 0.5f * (out[0] + out[1]), s = 0.5f * (out[0] - out[1]);
        out = {m + width * s, m - width * s};
        for (size_t c = 0; c < out.size(); ++c)
            out[c] += bassBoost * bass[c].process (out[c], bassCoefficient);

        if (! (std::abs (out[0]) <= outputGuardLimit && std::abs (out[1]) <= outputGuardLimit))
            return i;
        outLeft[i] = out[0];
        outRight[i] = out[1];
    }
    return n;
}
} // namespace qel::fx
