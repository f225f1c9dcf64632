#include "shared/engines/reverb/StudioReverb.h"

#include "shared/engines/dsp/AllpassRun.h"
#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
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
    constexpr std::array<float, 3> tapTimesMs{17.7f, 20.1f, 22.06f};
    constexpr float earlyGain = 0.266f;
    constexpr double earlyDampingDelaySeconds = 0.009;

    constexpr std::array<float, studio::Network::numLines> lineDelaysMs{21.73f, 24.44f, 27.83f,  30.96f, 34.17f, 38.65f,
                                                                        43.34f, 48.06f, 54.75f,  60.18f, 67.95f, 76.37f,
                                                                        85.30f, 95.96f, 107.94f, 121.65f};
    constexpr std::array<float, studio::Network::numLines> lineModulationHz{
        0.31f, 0.67f, 0.43f, 0.89f, 0.53f, 1.03f, 0.61f, 0.37f, 0.97f, 0.71f, 0.47f, 1.09f, 0.83f, 0.57f, 0.29f, 0.77f};
    constexpr float lineModulationMs = 0.35f;

    constexpr std::array<float, 4> midDiffuserMs{1.53f, 2.87f, 4.61f, 6.83f};
    constexpr std::array<float, 4> sideDiffuserMs{1.79f, 3.17f, 5.03f, 7.41f};
    constexpr float diffuserCoefficient = 0.3f;

    constexpr double inputLowPassHz = 9000.0;
    constexpr float outputFactor = 1.3f, outputExponent = 0.06f;
    constexpr float outputScale = 0.25f; // 1 / sqrt 16
    constexpr float sqrtHalf = 0.70710677f;

    // Decay-time correction by decay octave 0.5, 1, 2, 4, 8 s.
    constexpr std::array<float, 5> decayCorrection{1.085f, 1.08f, 1.05f, 0.98f, 0.99f};

    constexpr float minDecay = 0.5f, maxDecay = 8.0f;
    constexpr float minSize = 0.5f, maxSize = 1.5f;
    constexpr float maxPreDelayMs = 60.0f;
    constexpr float minLowCut = 20.0f, maxLowCut = 800.0f;
    constexpr float minHighCut = 1000.0f, maxHighCut = 20000.0f;
    constexpr float lowCutOffBelowHz = 20.01f, highCutOffAboveHz = 19999.99f;
    constexpr double highestCutFraction = 0.45;

    constexpr double glideSeconds = 0.3;
    constexpr double cutGlideSeconds = 0.05;
    constexpr double fadeInSeconds = 0.01;

    /** Room kept in each ring beyond its longest delay, and the headroom for growing by size 1.5. */
    constexpr double sizeHeadroom = 1.5;
    constexpr double preDelayRoomMs = maxPreDelayMs + 10.0;
    constexpr double diffuserRoomMs = 2.0;
    constexpr double lineRoomMs = 5.0;
    constexpr int ringPadding = 4;

    /** Whether every sample of the ring is the same float, to the bit. */
    [[nodiscard]] bool holdsOneValue (const DelayRing& ring) noexcept
    {
        const float* const x = ring.data();
        return std::all_of (x, x + ring.getLength(), [first = x[0]] (float v) { return sameBits (v, first); });
    }

    [[nodiscard]] int ringLength (double milliseconds, double sampleRate) noexcept
    {
        return static_cast<int> (milliseconds * 0.001 * sampleRate) + ringPadding;
    }

    [[nodiscard]] float millisecondsToSamples (float milliseconds, double sampleRate, float scale = 1.0f) noexcept
    {
        return std::round (static_cast<float> (milliseconds * 0.001 * sampleRate) * scale);
    }

    /** A section of studio::DampingPair for the left and right channel at once, in lanes 0 and 1: the same steps in
        the same order, so each lane gives the scalar section's values. */
    struct StereoSection
    {
        FloatLanes b0, b1, a1, x1, y1;

        StereoSection (const studio::FirstOrderSection& left, const studio::FirstOrderSection& right) noexcept
            : b0 (FloatLanes::of (left.b0, right.b0, 0.0f, 0.0f))
            , b1 (FloatLanes::of (left.b1, right.b1, 0.0f, 0.0f))
            , a1 (FloatLanes::of (left.a1, right.a1, 0.0f, 0.0f))
            , x1 (FloatLanes::of (left.x1, right.x1, 0.0f, 0.0f))
            , y1 (FloatLanes::of (left.y1, right.y1, 0.0f, 0.0f))
        {
        }

        FloatLanes process (FloatLanes x) noexcept
        {
            const FloatLanes y = b0 * x + b1 * x1 - a1 * y1;
            x1 = x;
            y1 = y;
            return y;
        }

        void keep (studio::FirstOrderSection& left, studio::FirstOrderSection& right) const noexcept
        {
            std::array<float, FloatLanes::size> x{}, y{};
            x1.store (x.data());
            y1.store (y.data());
            left.x1 = x[0];
            right.x1 = x[1];
            left.y1 = y[0];
            right.y1 = y[1];
        }
    };

    /** The state-variable low-pass and high-pass of StateVariable.h and StateVariableHighPass.h on the left and right
        channel at once, in lanes 0 and 1: the same steps in the same order, so each lane gives the scalar filter's
        values. */
    struct StereoSvf
    {
        struct Coefficients
        {
            FloatLanes a1, a2, a3;

            explicit Coefficients (const SvfCoefficients& c) noexcept
                : a1 (FloatLanes::broadcast (c.a1))
                , a2 (FloatLanes::broadcast (c.a2))
                , a3 (FloatLanes::broadcast (c.a3))
            {
            }
        };

        FloatLanes ic1, ic2;

        StereoSvf (const StateVariableLowPass& left, const StateVariableLowPass& right) noexcept
            : ic1 (FloatLanes::of (left.ic1, right.ic1, 0.0f, 0.0f))
            , ic2 (FloatLanes::of (left.ic2, right.ic2, 0.0f, 0.0f))
        {
        }

        void keep (StateVariableLowPass& left, StateVariableLowPass& right) const noexcept
        {
            std::array<float, FloatLanes::size> first{}, second{};
            ic1.store (first.data());
            ic2.store (second.data());
            left.ic1 = first[0];
            right.ic1 = first[1];
            left.ic2 = second[0];
            right.ic2 = second[1];
        }

        FloatLanes lowPass (FloatLanes x, const Coefficients& c) noexcept
        {
            const auto two = FloatLanes::broadcast (2.0f);
            const FloatLanes t = x - ic2;
            const FloatLanes band = c.a1 * ic1 + c.a2 * t;
            const FloatLanes low = ic2 + c.a2 * ic1 + c.a3 * t;
            ic1 = two * band - ic1;
            ic2 = two * low - ic2;
            return low;
        }

        FloatLanes highPass (FloatLanes x, const Coefficients& c) noexcept
        {
            const FloatLanes stateBefore = ic1;
            const FloatLanes low = lowPass (x, c);
            const FloatLanes band = FloatLanes::broadcast (0.5f) * (ic1 + stateBefore);
            return x - FloatLanes::broadcast (std::numbers::sqrt2_v<float>) * band - low;
        }
    };
} // namespace

//==============================================================================
float StudioReverb::Diffuser::process (float x) noexcept
{
    const float delayed = tap.read (ring);
    const float v = x + diffuserCoefficient * delayed;
    ring.write (v);
    ring.advance();
    return delayed - diffuserCoefficient * v;
}

void StudioReverb::Diffuser::processRun (float* x, int n) noexcept
{
    allpassRun (ring, tap, diffuserCoefficient, x, n);
}

void StudioReverb::Cuts::updateLowCut (double fs) noexcept
{
    lowCutCoefficients =
        svfCoefficients (std::min (highestCutFraction * fs, double (lowCutRamp.getCurrentValue())), fs);
}

void StudioReverb::Cuts::updateHighCut (double fs) noexcept
{
    highCutCoefficients =
        svfCoefficients (std::min (highestCutFraction * fs, double (highCutRamp.getCurrentValue())), fs);
}

void StudioReverb::Cuts::process (float& left, float& right, double fs) noexcept
{
    if (lowCutRamp.isSmoothing())
    {
        lowCutRamp.getNextValue();
        updateLowCut (fs);
    }
    if (lowCutRamp.getCurrentValue() > lowCutOffBelowHz)
    {
        left = highPass[0].process (left, lowCutCoefficients);
        right = highPass[1].process (right, lowCutCoefficients);
    }
    else
    {
        highPass[0].reset();
        highPass[1].reset();
    }

    if (highCutRamp.isSmoothing())
    {
        highCutRamp.getNextValue();
        updateHighCut (fs);
    }
    if (highCutRamp.getCurrentValue() < highCutOffAboveHz)
    {
        left = lowPass[0].process (left, highCutCoefficients);
        right = lowPass[1].process (right, highCutCoefficients);
    }
    else
    {
        lowPass[0].reset();
        lowPass[1].reset();
    }
}

void StudioReverb::Cuts::processRun (float* left, float* right, int n, double fs) noexcept
{
    if (lowCutRamp.isSmoothing() || highCutRamp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            process (left[i], right[i], fs);
        return;
    }

    // Standing cuts: the coefficients hold over the run, and the filters of the two channels run side by side.
    const bool lowCutOn = lowCutRamp.getCurrentValue() > lowCutOffBelowHz;
    const bool highCutOn = highCutRamp.getCurrentValue() < highCutOffAboveHz;
    if (! lowCutOn)
        highPass = {};
    if (! highCutOn)
        lowPass = {};
    if (! lowCutOn && ! highCutOn)
        return;

    // The two channels side by side in lanes 0 and 1, each lane through the same steps as the scalar filters.
    StereoSvf highs{highPass[0].core, highPass[1].core}, lows{lowPass[0], lowPass[1]};
    const StereoSvf::Coefficients lowCut{lowCutCoefficients}, highCut{highCutCoefficients};
    for (int i = 0; i < n; ++i)
    {
        FloatLanes x = FloatLanes::of (left[i], right[i], 0.0f, 0.0f);
        if (lowCutOn)
            x = highs.highPass (x, lowCut);
        if (highCutOn)
            x = lows.lowPass (x, highCut);
        std::array<float, FloatLanes::size> y{};
        x.store (y.data());
        left[i] = y[0];
        right[i] = y[1];
    }
    highs.keep (highPass[0].core, highPass[1].core);
    lows.keep (lowPass[0], lowPass[1]);
}

void StudioReverb::Cuts::reset() noexcept
{
    for (auto& f : highPass)
        f.reset();
    for (auto& f : lowPass)
        f.reset();
}

//==============================================================================
void StudioReverb::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);

    const double longestTapMs = *std::max_element (tapTimesMs.begin(), tapTimesMs.end());
    for (auto& ring : preDelayRings)
        ring.resize (ringLength (longestTapMs * sizeHeadroom + preDelayRoomMs, sampleRate));

    const auto prepareDiffusers = [this] (std::array<Diffuser, 4>& diffusers, const std::array<float, 4>& times)
    {
        for (size_t j = 0; j < diffusers.size(); ++j)
            diffusers[j].ring.resize (ringLength (times[j] * sizeHeadroom + diffuserRoomMs, sampleRate));
    };
    prepareDiffusers (midDiffusers, midDiffuserMs);
    prepareDiffusers (sideDiffusers, sideDiffuserMs);

    std::array<int, studio::Network::numLines> lineLengths{};
    for (size_t k = 0; k < lineLengths.size(); ++k)
        lineLengths[k] = ringLength (lineDelaysMs[k] * sizeHeadroom + lineModulationMs + lineRoomMs, sampleRate);
    network.prepare (lineLengths);

    sizeRamp.reset (sampleRate, glideSeconds);
    for (auto& ramp : tapDelays)
        ramp.reset (sampleRate, glideSeconds);
    for (auto* diffusers : {&midDiffusers, &sideDiffusers})
        for (auto& d : *diffusers)
            d.delay.reset (sampleRate, glideSeconds);
    preDelayRamp.reset (sampleRate, glideSeconds);

    size = sizeTarget;
    updateSize (size, true);

    cuts.lowCutRamp.reset (sampleRate, cutGlideSeconds);
    cuts.highCutRamp.reset (sampleRate, cutGlideSeconds);
    cuts.lowCutRamp.setCurrentAndTargetValue (lowCut);
    cuts.highCutRamp.setCurrentAndTargetValue (highCut);
    cuts.updateLowCut (sampleRate);
    cuts.updateHighCut (sampleRate);

    reset();
    updateDecay();

    // The pre-delay was set in samples of the previous rate.
    setPreDelayTarget();
    preDelayRamp.setCurrentAndTargetValue (preDelayRamp.getTargetValue());
    sizeWasMoving = false;
}

void StudioReverb::reset() noexcept
{
    for (auto& ring : preDelayRings)
        ring.clear();
    network.reset();
    for (auto& f : inputLowPass)
        f.reset();
    for (auto* diffusers : {&midDiffusers, &sideDiffusers})
        for (auto& d : *diffusers)
            d.ring.clear();
    for (auto& pair : earlyDamping)
        pair.reset();
    cuts.reset();
    silentSamples = 0;
    inputSideResting = false;

    fadeCount = 0;
    fadeLength = std::max (1, static_cast<int> (fadeInSeconds * sampleRate));
}

//==============================================================================
void StudioReverb::setDecay (float seconds) noexcept
{
    if (! std::isfinite (seconds))
        return;
    seconds = std::clamp (seconds, minDecay, maxDecay);
    if (differsBeyondRounding (seconds, decay))
    {
        decay = seconds;
        needsDecayUpdate = true;
    }
}

void StudioReverb::setDamping (float amount) noexcept
{
    if (! std::isfinite (amount))
        return;
    amount = std::clamp (amount, 0.0f, 1.0f);
    if (differsBeyondRounding (amount, damping))
    {
        damping = amount;
        needsDecayUpdate = true;
    }
}

void StudioReverb::setSize (float factor) noexcept
{
    if (! std::isfinite (factor))
        return;
    factor = std::clamp (factor, minSize, maxSize);
    if (differsBeyondRounding (factor, sizeTarget))
    {
        sizeTarget = factor;
        updateSize (factor, false);
    }
}

void StudioReverb::setPredelay (float milliseconds) noexcept
{
    if (! std::isfinite (milliseconds))
        return;
    preDelayMs = std::clamp (milliseconds, 0.0f, maxPreDelayMs);
    setPreDelayTarget();
}

void StudioReverb::setLowCut (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;
    lowCut = std::clamp (hz, minLowCut, maxLowCut);
    cuts.lowCutRamp.setTargetValue (lowCut);
}

void StudioReverb::setHighCut (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;
    highCut = std::clamp (hz, minHighCut, maxHighCut);
    cuts.highCutRamp.setTargetValue (highCut);
}

void StudioReverb::setPreDelayTarget() noexcept
{
    preDelayRamp.setTargetValue (millisecondsToSamples (preDelayMs, sampleRate));
}

void StudioReverb::updateSize (float newSize, bool jump) noexcept
{
    const auto glide = [jump] (Ramp& ramp, float target)
    {
        if (jump)
            ramp.setCurrentAndTargetValue (target);
        else
            ramp.setTargetValue (target);
    };

    glide (sizeRamp, newSize);
    for (size_t i = 0; i < tapDelays.size(); ++i)
        glide (tapDelays[i], millisecondsToSamples (tapTimesMs[i], sampleRate, newSize));
    for (size_t j = 0; j < midDiffusers.size(); ++j)
    {
        glide (midDiffusers[j].delay, std::max (millisecondsToSamples (midDiffuserMs[j], sampleRate, newSize), 2.0f));
        glide (sideDiffusers[j].delay, std::max (millisecondsToSamples (sideDiffuserMs[j], sampleRate, newSize), 2.0f));
    }
    needsDecayUpdate = true;
}

void StudioReverb::updateDecay() noexcept
{
    needsDecayUpdate = false;
    inputSideResting = false; // new coefficients may not leave the filters where they rested

    const float octave = std::clamp (std::log2 (2.0f * decay), 0.0f, 4.0f);
    const int i = std::min (static_cast<int> (octave), 3);
    const auto c = [] (int index) { return decayCorrection[static_cast<size_t> (index)]; };
    const float reverbTime = decay * (c (i) + (c (i + 1) - c (i)) * (octave - static_cast<float> (i)));

    for (size_t k = 0; k < lineDelaysMs.size(); ++k)
    {
        const int line = static_cast<int> (k);
        const double seconds = lineDelaysMs[k] * 0.001 * size;
        studio::DampingPair lineDamping;
        studio::designDamping (lineDamping, seconds, decay, damping, sampleRate);
        network.setDelay (line, static_cast<float> (seconds * sampleRate));
        network.setLine (line, static_cast<float> (std::pow (10.0, -3.0 * seconds / reverbTime)), // -60 dB after RT
                         lineDamping, static_cast<float> (lineModulationHz[k] / sampleRate));
    }

    for (auto& pair : earlyDamping)
        studio::designDamping (pair, earlyDampingDelaySeconds, std::sqrt (2.0f * decay), damping, sampleRate);

    network.setModulationDepth (static_cast<float> (lineModulationMs * 0.001 * sampleRate));
    inputLowPassCoefficient = onePoleCoefficient (inputLowPassHz, sampleRate);
}

void StudioReverb::placeReads (float preDelaySamples) noexcept
{
    const auto& ring = preDelayRings[0]; // both rings have one length
    atTap0.set (preDelaySamples + tapDelays[0].getCurrentValue(), ring);
    atTap1.set (preDelaySamples + tapDelays[1].getCurrentValue(), ring);
    atTap2.set (preDelaySamples + tapDelays[2].getCurrentValue(), ring);
    atPreDelay.set (preDelaySamples, ring);
    for (auto* diffusers : {&midDiffusers, &sideDiffusers})
        for (auto& d : *diffusers)
            d.tap.set (d.delay.getCurrentValue(), d.ring);
}

void StudioReverb::followSizeRamp() noexcept
{
    const float s = sizeRamp.getNextValue();
    const auto samplesPerMs = static_cast<float> (0.001 * sampleRate);
    for (size_t k = 0; k < lineDelaysMs.size(); ++k)
        network.setDelay (static_cast<int> (k), lineDelaysMs[k] * samplesPerMs * s);
    for (auto& ramp : tapDelays)
        ramp.getNextValue();
    for (size_t j = 0; j < midDiffusers.size(); ++j)
    {
        midDiffusers[j].delay.getNextValue();
        sideDiffusers[j].delay.getNextValue();
    }
}

//==============================================================================
void StudioReverb::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (preDelayRings[0].isEmpty()) // not prepared
    {
        std::fill (outLeft, outLeft + numSamples, 0.0f);
        std::fill (outRight, outRight + numSamples, 0.0f);
        return;
    }

    const bool sizeMoving = sizeRamp.isSmoothing();
    if (sizeMoving || sizeWasMoving)
    {
        size = sizeRamp.getCurrentValue();
        needsDecayUpdate = true;
    }
    sizeWasMoving = sizeMoving;
    if (needsDecayUpdate)
        updateDecay();

    const float wetScale = outputScale * outputFactor * std::pow (2.0f / decay, outputExponent);
    const bool readsMove = sizeMoving || preDelayRamp.isSmoothing();
    placeReads (preDelayRamp.getCurrentValue());

    // In silence the input side comes to rest where a step no longer moves it: at zero, or where the filters' steps
    // have flushed to zero below the smallest normal float while their states have not. From there each sample gives
    // the same values and leaves it as it is, so that it is left out; the network still sounds. Whether it rests is
    // looked at only in silence, until it does.
    // Moving reads take the input side sample by sample, which may move it from where it rested.
    const bool silentBlock = isSilentBlock (inLeft, numSamples) && isSilentBlock (inRight, numSamples);
    if (! silentBlock || readsMove)
        inputSideResting = false;
    else if (! inputSideResting)
        inputSideResting = inputSideRestsInSilence();
    silentSamples =
        silentBlock ? std::min (silentSamples, std::numeric_limits<int>::max() - numSamples) + numSamples : 0;
    const bool inputSideRests = silentBlock && inputSideResting;

    // While the reads move, the input side and the network go sample by sample (the size moves the lines too);
    // otherwise each takes a run at once, stage by stage.
    Run run;
    for (int start = 0; start < numSamples;)
    {
        int n = 1;
        if (readsMove)
            inputSample (inLeft[start], inRight[start], sizeMoving, run);
        else
        {
            n = network.runFor (std::min (numSamples - start, inputRunLimit()));
            if (inputSideRests)
                restingInputRun (n, run);
            else
                inputRun (inLeft + start, inRight + start, n, run);
        }

        float* const runLeft = outLeft + start;
        float* const runRight = outRight + start;
        network.readRun (n, runLeft, runRight);
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t> (i);
            runLeft[i] = run.earlyLeft[k] + wetScale * runLeft[i];
            runRight[i] = run.earlyRight[k] + wetScale * runRight[i];
        }
        cuts.processRun (runLeft, runRight, n, sampleRate);

        // A value past the guard silences the rest of the block and starts the reverb afresh.
        for (int i = 0; i < n; ++i)
            if (! (std::abs (runLeft[i]) <= outputGuardLimit && std::abs (runRight[i]) <= outputGuardLimit))
            {
                std::fill (runLeft + i, outLeft + numSamples, 0.0f);
                std::fill (runRight + i, outRight + numSamples, 0.0f);
                reset();
                return;
            }
        network.writeRun (n, run.mid.data(), run.side.data());
        start += n;
    }
}

int StudioReverb::inputRunLimit() const noexcept
{
    // Written first, the pre-delay rings must not overtake their longest read; the all-passes cut their own runs.
    const int slack = preDelayRings[0].getLength() - 3 - static_cast<int> (std::ceil (longestPreDelayRead()));
    return std::clamp (slack, 1, Run::length);
}

float StudioReverb::longestPreDelayRead() const noexcept
{
    float longest = 0.0f;
    for (const auto& ramp : tapDelays)
        longest = std::max (longest, ramp.getCurrentValue());
    return preDelayRamp.getCurrentValue() + longest + 2.0f;
}

bool StudioReverb::inputSideRestsInSilence() noexcept
{
    // Written with silence for their whole length, the pre-delay rings read zeros at every tap.
    if (silentSamples < preDelayRings[0].getLength()) // both rings have one length
        return false;

    // One step of the early damping and of the input low-pass on copies, from the zeros of the taps.
    std::array<float, 2> early{}, darkened{};
    for (size_t c = 0; c < 2; ++c)
    {
        auto pair = earlyDamping[c];
        early[c] = earlyGain * pair.process (0.0f);
        if (! sameBits (pair.lower.x1, earlyDamping[c].lower.x1) ||
            ! sameBits (pair.lower.y1, earlyDamping[c].lower.y1) ||
            ! sameBits (pair.upper.x1, earlyDamping[c].upper.x1) ||
            ! sameBits (pair.upper.y1, earlyDamping[c].upper.y1))
            return false;
        auto darken = inputLowPass[c];
        darkened[c] = darken.process (0.0f, inputLowPassCoefficient);
        if (! sameBits (darken.state, inputLowPass[c].state))
            return false;
    }

    // A diffuser whose ring holds one value reads it at its tap; it rests if its step writes that value again.
    const auto diffuse = [] (const std::array<Diffuser, 4>& diffusers, float& x)
    {
        for (const auto& d : diffusers)
        {
            if (! holdsOneValue (d.ring))
                return false;
            const float delayed = d.tap.read (d.ring);
            const float v = x + diffuserCoefficient * delayed;
            if (! sameBits (v, d.ring.data()[0]))
                return false;
            x = delayed - diffuserCoefficient * v;
        }
        return true;
    };
    float mid = (darkened[0] + darkened[1]) * sqrtHalf;
    float side = (darkened[0] - darkened[1]) * sqrtHalf;
    if (! diffuse (midDiffusers, mid) || ! diffuse (sideDiffusers, side))
        return false;

    restingEarlyLeft = early[0];
    restingEarlyRight = early[1];
    restingMid = mid;
    restingSide = side;
    return true;
}

void StudioReverb::restingInputRun (int n, Run& run) noexcept
{
    // The rings are left as they stand: every read is placed from the write position, and a ring of one value reads
    // the same wherever that lies.
    fadeCount = std::min (fadeCount + n, fadeLength);
    std::fill_n (run.earlyLeft.begin(), n, restingEarlyLeft);
    std::fill_n (run.earlyRight.begin(), n, restingEarlyRight);
    std::fill_n (run.mid.begin(), n, restingMid);
    std::fill_n (run.side.begin(), n, restingSide);
}

void StudioReverb::inputSample (float inLeft, float inRight, bool sizeMoving, Run& run) noexcept
{
    float inL = finiteOrZero (inLeft);
    float inR = finiteOrZero (inRight);
    if (fadeCount < fadeLength)
    {
        ++fadeCount;
        const float fade = static_cast<float> (fadeCount) / static_cast<float> (fadeLength);
        inL *= fade;
        inR *= fade;
    }

    if (sizeMoving)
        followSizeRamp();

    // Pre-delay, then the early taps cross-fed from both sides.
    auto& leftRing = preDelayRings[0];
    auto& rightRing = preDelayRings[1];
    leftRing.write (inL);
    rightRing.write (inR);
    placeReads (preDelayRamp.getNextValue());
    const float earlyLeft = atTap0.read (leftRing) + atTap2.read (rightRing);
    const float earlyRight = atTap0.read (rightRing) + atTap1.read (leftRing);
    run.earlyLeft[0] = earlyGain * earlyDamping[0].process (earlyLeft);
    run.earlyRight[0] = earlyGain * earlyDamping[1].process (earlyRight);

    // Mid/side diffusion of the pre-delayed, darkened input.
    const float l = inputLowPass[0].process (atPreDelay.read (leftRing), inputLowPassCoefficient);
    const float r = inputLowPass[1].process (atPreDelay.read (rightRing), inputLowPassCoefficient);
    float mid = (l + r) * sqrtHalf;
    float side = (l - r) * sqrtHalf;
    for (auto& d : midDiffusers)
        mid = d.process (mid);
    for (auto& d : sideDiffusers)
        side = d.process (side);
    run.mid[0] = mid;
    run.side[0] = side;

    leftRing.advance();
    rightRing.advance();
}

void StudioReverb::inputRun (const float* inLeft, const float* inRight, int n, Run& run) noexcept
{
    std::array<float, Run::length> left, right, a, b;
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        const float inL = finiteOrZero (inLeft[i]), inR = finiteOrZero (inRight[i]);
        if (fadeCount < fadeLength)
        {
            ++fadeCount;
            const float fade = static_cast<float> (fadeCount) / static_cast<float> (fadeLength);
            left[k] = inL * fade;
            right[k] = inR * fade;
        }
        else
        {
            left[k] = inL;
            right[k] = inR;
        }
    }

    // Pre-delay, then the early taps cross-fed from both sides: the run is written first, every read lies behind it.
    auto& leftRing = preDelayRings[0];
    auto& rightRing = preDelayRings[1];
    leftRing.writeRun (left.data(), n);
    rightRing.writeRun (right.data(), n);

    std::array<float, Run::length> c, d, e, f;
    atTap0.readRun (leftRing, a.data(), n, n);
    atTap2.readRun (rightRing, b.data(), n, n);
    atTap0.readRun (rightRing, c.data(), n, n);
    atTap1.readRun (leftRing, d.data(), n, n);
    atPreDelay.readRun (leftRing, e.data(), n, n);
    atPreDelay.readRun (rightRing, f.data(), n, n);

    // The early damping, both channels side by side, and the input low-pass in one pass, their states held in
    // registers: each is a recursion sample by sample, and side by side their latencies overlap. The pre-delayed,
    // darkened input is then split into mid and side for the diffusion.
    StereoSection dampLower{earlyDamping[0].lower, earlyDamping[1].lower};
    StereoSection dampUpper{earlyDamping[0].upper, earlyDamping[1].upper};
    auto darkenLeft = inputLowPass[0], darkenRight = inputLowPass[1];
    const float darkening = inputLowPassCoefficient;
    const auto early = FloatLanes::broadcast (earlyGain);
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        const FloatLanes taps = FloatLanes::of (a[k] + b[k], c[k] + d[k], 0.0f, 0.0f);
        std::array<float, FloatLanes::size> damped{};
        (early * dampUpper.process (dampLower.process (taps))).store (damped.data());
        run.earlyLeft[k] = damped[0];
        run.earlyRight[k] = damped[1];
        const float l = darkenLeft.process (e[k], darkening);
        const float r = darkenRight.process (f[k], darkening);
        run.mid[k] = (l + r) * sqrtHalf;
        run.side[k] = (l - r) * sqrtHalf;
    }
    dampLower.keep (earlyDamping[0].lower, earlyDamping[1].lower);
    dampUpper.keep (earlyDamping[0].upper, earlyDamping[1].upper);
    inputLowPass = {darkenLeft, darkenRight};
    for (auto& diffuser : midDiffusers)
        diffuser.processRun (run.mid.data(), n);
    for (auto& diffuser : sideDiffusers)
        diffuser.processRun (run.side.data(), n);
}
} // namespace qel::fx
