/*
 * Reduces the sample rate and bit depth of a stereo signal in place. In each channel a sample
 * passes an optional anti-alias low-pass, a hold, a quantiser and an output low-pass, and stages
 * that would change nothing are skipped. The setters store targets and step sizes, while process
 * glides both cut-offs towards their targets at control intervals counted across blocks. Silent
 * blocks may take a shortcut that has to leave the same state as the full loop. The setters and
 * process share plain members, so their calls must not overlap.
 */
#include "shared/engines/glitchen/CrasherEngine.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/SilentBlock.h"
#include "shared/engines/glitchen/KnobCurves.h"
#include "shared/engines/glitchen/Quantise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qel::fx
{
namespace
{
    constexpr std::uint32_t noiseSeed = 523124044u;
    // From this depth up the quantiser is skipped.
    constexpr float fullBits = 16.0f;
    // Keeps the cut-off below half the sample rate, where the tangent in a filter design runs off
    // to infinity.
    constexpr float highestCutoffFraction = 0.49f; // of the sample rate
} // namespace

CrasherEngine::CrasherEngine() noexcept
{
    reset();
}

// Hold length and both cut-off targets return to neutral and must be set again afterwards, while
// bit depth, jitter and the pre-filter switch are kept. The reset comes last because it designs
// the filters from the new rate and targets.
void CrasherEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = usableSampleRate (newSampleRate);
    holdSamples = 1;
    lowPassTarget = 20000.0f;
    antiAliasTarget = highestCutoffFraction * static_cast<float> (sampleRate);
    smoothing = glitchen::controlRateSmoothing (sampleRate);
    reset();
}

void CrasherEngine::reset() noexcept
{
    channels[0] = {};
    channels[1] = {};
    // Seeding has to follow the assignments above, which overwrite the whole channel. The fixed
    // seeds make the jitter repeat exactly after each reset, with a separate sequence for the
    // right channel.
    channels[0].noiseState = Xorshift32 (noiseSeed);
    channels[1].noiseState = Xorshift32 (decorrelatedSeed (noiseSeed));
    antiAlias = antiAliasTarget;
    lowPass = lowPassTarget;
    counter = 0;
    updateCoefficients();
}

void CrasherEngine::setKnobs (float bitsKnob, float rateKnob, float lowPassKnob, float jitterKnob) noexcept
{
    constexpr float bitsCurve = 0.7f, bitsRemoved = 12.0f;
    constexpr float longestKnobHold = 16.0f, rateCurve = 0.5f;
    constexpr float lowestCutoffHz = 400.0f, highestCutoffHz = 20000.0f, cutoffCurve = 0.4f;

    // Knob 0 gives 16 bits, which turns the quantiser off, 0.5 about 8.6 bits and 1 gives 4 bits.
    setBitDepth (fullBits - bitsRemoved * std::pow (std::clamp (bitsKnob, 0.0f, 1.0f), bitsCurve));
    // The hold grows as a power of the knob's square root: 0 gives 1 sample, 0.25 gives 16^0.5 =
    // 4, and 1 gives 16.
    const auto hold = std::lround (std::pow (longestKnobHold, std::pow (std::clamp (rateKnob, 0.0f, 1.0f), rateCurve)));
    setHoldSamples (static_cast<int> (std::clamp (hold, 1L, static_cast<long> (longestKnobHold))));
    lowPassTarget = glitchen::sweptFrequency (lowPassKnob, lowestCutoffHz, highestCutoffHz, cutoffCurve);
    setJitter (jitterKnob);
}

void CrasherEngine::setHoldSamples (int samples) noexcept
{
    constexpr float antiAliasFraction = 0.45f; // of the reduced rate
    constexpr float lowestAntiAliasHz = 20.0f;
    holdSamples = std::clamp (samples, 1, maximumHold);
    const auto rate = static_cast<float> (sampleRate);
    // At 48 kHz a hold of 4 gives 0.45 * 48000 / 4 = 5400 Hz, just under half of the reduced 12
    // kHz rate. The filter glides there in process.
    antiAliasTarget = std::clamp (antiAliasFraction * rate / static_cast<float> (holdSamples), lowestAntiAliasHz,
                                  highestCutoffFraction * rate);
}

void CrasherEngine::setBitDepth (float newBits) noexcept
{
    bits = std::clamp (newBits, 1.0f, 24.0f);
    // The two values are reciprocals and must change together: 4 bits give a step of 0.125 and an
    // inverse of 8. Fractional depths work too.
    step = 2.0f / std::exp2 (bits);
    inverseStep = std::exp2 (bits - 1.0f);
}

void CrasherEngine::setJitter (float amount) noexcept
{
    jitter = std::clamp (amount, 0.0f, 1.0f);
}

// Has to run after each change of lowPass, antiAlias or the sample rate, since process filters
// with the stored coefficients.
void CrasherEngine::updateCoefficients() noexcept
{
    lowPassCoefficients = svfCoefficients (lowPass, sampleRate);
    antiAliasCoefficients = svfCoefficients (antiAlias, sampleRate);
}

// Each hold draws its own length; with jitter it spreads by up to 30 % either way.
float CrasherEngine::Channel::hold (float x, int holdLength, float jitterAmount) noexcept
{
    constexpr float jitterSpread = 0.3f;
    // The count is of repeats still to come: a length of 4 stores 3, so the sample is returned
    // once here and three times below. A changed hold length takes effect only when the running
    // hold ends.
    if (holdCount < 1)
    {
        held = x;
        int length = holdLength;
        if (jitterAmount > 0.0f)
        {
            // Turns a unipolar draw into an offset either way: length 10 at full jitter becomes 7
            // to 13. Without jitter nothing is drawn and the noise state stands still.
            const float offset = (2.0f * noiseState.nextUnipolar() - 1.0f) * jitterSpread * jitterAmount *
                                 static_cast<float> (holdLength);
            length = std::max (1, holdLength + static_cast<int> (std::lround (offset)));
        }
        holdCount = length - 1;
    }
    else
    {
        --holdCount;
    }
    return held;
}

// Silence that finds every filter where one more sample of it leaves it (emptied, or held just above the smallest
// normal float, where with denormals flushed its steps vanish), and each hold holding what it would take next, gives
// that sample's output throughout: every sample repeats the one before. What moves on are the clocks: the control
// counter (with both cut-offs where their glide leaves them) and each channel's hold, with its draws of jitter, sample
// by sample as the full loop runs them.
bool CrasherEngine::processSilence (float* left, float* right, int numSamples, bool bypassLowPass, bool reducesRate,
                                    bool quantises) noexcept
{
    // Asks whether another glide step would still move the value, not whether it equals the
    // target, because a float glide can stall just short of it. The expression must match the one
    // in process.
    const bool glidesArrived = lowPass + (lowPassTarget - lowPass) * smoothing == lowPass &&
                               antiAlias + (antiAliasTarget - antiAlias) * smoothing == antiAlias;
    if (! glidesArrived || ! isSilentBlock (left, numSamples) || ! isSilentBlock (right, numSamples))
        return false;

    // A NaN state could repeat bit for bit, so non-finite states are refused; the full loop then
    // runs and clears them at its end.
    const auto same = [&] (const StateVariableLowPass& a, const StateVariableLowPass& b)
    { return a.isFinite() && sameBits (a.ic1, b.ic1) && sameBits (a.ic2, b.ic2); };
    std::array<float, 2> taken{}, output{};
    for (std::size_t ch = 0; ch < channels.size(); ++ch)
    {
        // One sample of the silence, tried on a copy.
        const Channel& channel = channels[ch];
        // Nothing may be written to the real channels before both have passed, because after a
        // false return process runs the same block from the current state. The stages below must
        // keep the order used there.
        Channel trial = channel;
        float x = 0.0f;
        if (reducesRate)
        {
            if (preFilter)
                x = trial.antiAlias.process (x, antiAliasCoefficients);
            // If the hold would next take a different value, the output would change partway
            // through the block.
            if (! sameBits (x, channel.held))
                return false;
        }
        taken[ch] = x;
        if (quantises)
            x = glitchen::quantiseToStep (x, step, inverseStep);
        if (! bypassLowPass)
            x = trial.output.process (x, lowPassCoefficients);
        if (! same (trial.antiAlias, channel.antiAlias) || ! same (trial.output, channel.output))
            return false;
        output[ch] = x;
    }

    counter = (counter + numSamples) % glitchen::controlInterval;
    float* const io[2] = {left, right};
    for (std::size_t ch = 0; ch < channels.size(); ++ch)
    {
        // How many draws the block needs depends on the lengths drawn, so the holds are stepped
        // rather than computed.
        if (reducesRate)
            for (int i = 0; i < numSamples; ++i)
                channels[ch].hold (taken[ch], holdSamples, jitter);
        std::fill (io[ch], io[ch] + numSamples, output[ch]);
    }
    return true;
}

void CrasherEngine::process (float* left, float* right, int numSamples) noexcept
{
    // Testing the target alone would cut the filter out while its cut-off is still gliding up from
    // a low value.
    const bool bypassLowPass = lowPassTarget >= glitchen::lowPassBypassHz && lowPass >= glitchen::lowPassBypassHz;
    const bool reducesRate = holdSamples > 1;
    const bool quantises = bits < fullBits;
    // With all stages idle the block is left untouched, and the glides, counter and holds stand
    // still.
    if (numSamples < 1 || (bypassLowPass && ! reducesRate && ! quantises))
        return;
    if (processSilence (left, right, numSamples, bypassLowPass, reducesRate, quantises))
        return;

    float* const io[2] = {left, right};
    for (int i = 0; i < numSamples; ++i)
    {
        // The counter carries over between blocks, so the spacing of the glide steps does not
        // depend on the block size.
        if (counter == 0)
        {
            // The designs take two tangents: only worth it when a cut-off has moved.
            const float glidedLowPass = lowPass + (lowPassTarget - lowPass) * smoothing;
            const float glidedAntiAlias = antiAlias + (antiAliasTarget - antiAlias) * smoothing;
            if (glidedLowPass != lowPass || glidedAntiAlias != antiAlias)
            {
                lowPass = glidedLowPass;
                antiAlias = glidedAntiAlias;
                updateCoefficients();
            }
        }
        if (++counter == glitchen::controlInterval)
            counter = 0;

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& channel = channels[static_cast<size_t> (ch)];
            // A single NaN or infinity would otherwise stay in the recursive filter states.
            float x = finiteOrZero (io[ch][i]);
            if (reducesRate)
            {
                // Filtering has to come before the hold, as aliasing created there cannot be
                // filtered out afterwards.
                if (preFilter)
                    x = channel.antiAlias.process (x, antiAliasCoefficients);
                x = channel.hold (x, holdSamples, jitter);
            }
            if (quantises)
                x = glitchen::quantiseToStep (x, step, inverseStep);
            if (! bypassLowPass)
                x = channel.output.process (x, lowPassCoefficients);
            io[ch][i] = x;
        }
    }

    for (auto& c : channels)
    {
        // Catches states that overflowed during the block, so that the next one starts from finite
        // values.
        c.antiAlias.clearIfNotFinite();
        c.output.clearIfNotFinite();
    }
}
} // namespace qel::fx
