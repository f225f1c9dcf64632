/*
 * Drives a stereo signal in place, mixes it with a rate-reduced copy of itself, then shapes the
 * sum with a peak filter in the mids and a tilt between lows and highs. Blocks are worked through
 * in pieces that fit the scratch buffer sized by prepare. The knob designs are cached and redone
 * only when their knob moves or after prepare, so setKnobs has to follow each prepare.
 */
#include "shared/engines/glitchen/DriveChain.h"

#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr double toneCornerHz = 700.0;
    constexpr double midCentreHz = 1600.0;
    constexpr float midQ = 1.4f;
    constexpr float midRangeDb = 7.0f;

    // At gain 1 the peak filter's numerator and denominator are equal, so it passes the signal
    // unchanged until a mids setting is designed.
    juce::dsp::IIR::Coefficients<float>::Ptr unityPeak()
    {
        // Six values up front, so that later designs overwrite them in place without allocating.
        return new juce::dsp::IIR::Coefficients<float> (
            juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (44100.0, midCentreHz, midQ, 1.0f));
    }
} // namespace

DriveChain::DriveChain()
    : midCoefficients (unityPeak())
{
    for (auto& f : midFilters)
    {
        // Both channels point at one coefficient object, so a single write to it retunes both. The
        // reset after the assignment allocates the filter state for this order here rather than
        // during processing.
        f.coefficients = midCoefficients;
        f.reset();
    }
    toneCoefficient = onePoleCoefficient (toneCornerHz, driveSampleRate);
}

void DriveChain::prepare (double newSampleRate, int maximumBlockSize)
{
    driveSampleRate = usableSampleRate (newSampleRate);
    drive.prepare (driveSampleRate);
    driveCrusher.prepare (driveSampleRate);
    // At least 1, so that the loop in process advances. The buffer holds the left copy first and
    // the right copy from driveScratchLength on.
    driveScratchLength = std::max (maximumBlockSize, 1);
    driveScratch.assign (2 * static_cast<size_t> (driveScratchLength), 0.0f);
    for (auto& f : midFilters)
        f.reset();
    toneCoefficient = onePoleCoefficient (toneCornerHz, driveSampleRate);
    for (auto& t : toneState)
        t.reset();
    // NaN equals nothing, so the next setKnobs redoes both designs. They are needed for the new
    // rate, and because preparing driveCrusher put its hold length and low-pass target back to
    // neutral.
    designedBit = designedMids = std::numeric_limits<float>::quiet_NaN();
}

// Clears signal memory only; knob settings and designs stay. driveCrusher also jumps its cut-offs
// to their targets here instead of gliding.
void DriveChain::reset() noexcept
{
    drive.reset();
    driveCrusher.reset();
    std::fill (driveScratch.begin(), driveScratch.end(), 0.0f);
    for (auto& f : midFilters)
        f.reset();
    for (auto& t : toneState)
        t.reset();
}

void DriveChain::setKnobs (float driveKnob, float midsKnob, float bitKnob, float toneKnob) noexcept
{
    drive.setDrive (driveKnob);

    // The designs below take powers and a tangent: only worth it when their knob has moved.
    if (! (bitKnob == designedBit))
    {
        designRateReduction (bitKnob);
        designedBit = bitKnob;
    }
    if (! (midsKnob == designedMids))
    {
        designMidFilter (midsKnob);
        designedMids = midsKnob;
    }

    // Tilt around 700 Hz: from 1.9 / 0.52 (low / high) at -1 through 1.21 / 1.21 at 0 to 0.52 / 1.9 at +1.
    constexpr float toneDeadZone = 0.0001f;
    constexpr float tiltSpan = 1.38f, lowestGain = 0.52f, highestGain = 1.9f;
    toneActive = std::abs (toneKnob) > toneDeadZone;
    // Maps the knob to 0..1.38, so the two gains add up to 2.42 throughout: a tone of 0.5 gives h
    // = 1.035, low 0.865 and high 1.555.
    const float h = (std::clamp (toneKnob, -1.0f, 1.0f) * 0.5f + 0.5f) * tiltSpan;
    toneLowGain = highestGain - h;
    toneHighGain = h + lowestGain;
}

void DriveChain::designRateReduction (float bitKnob) noexcept
{
    // Rate reduction towards an effective 1500 Hz, without quantisation or pre-filter.
    constexpr double lowestRateHz = 1500.0;
    constexpr float bitCurve = 1.1f;
    constexpr float heldCutoffHz = 14000.0f, openCutoffHz = 20000.0f;
    // Moves geometrically from the full rate at knob 0 to 1500 Hz at 1. At 48 kHz, 0.5 gives about
    // 9.5 kHz and a hold of 5, and 1 gives a hold of 32. The inner minimum keeps the ratio at most
    // 1 for very low sample rates.
    const double reducedRate =
        driveSampleRate * std::pow (std::min (driveSampleRate, lowestRateHz) / driveSampleRate,
                                    static_cast<double> (std::pow (std::clamp (bitKnob, 0.0f, 1.0f), bitCurve)));
    const auto hold = static_cast<int> (std::lround (driveSampleRate / std::max (reducedRate, 1.0)));
    driveCrusher.setBitDepth (16.0f);
    driveCrusher.setHoldSamples (hold);
    driveCrusher.setJitter (0.0f);
    driveCrusher.setPreFilter (false);
    // A hold of 1 leaves no steps to smooth, so the low-pass opens up.
    driveCrusher.setLowPassTarget (hold < 2 ? openCutoffHz : heldCutoffHz);
}

void DriveChain::designMidFilter (float midsKnob) noexcept
{
    // The knob spans -7..7 dB; beyond it the gain is kept at the knob's ends.
    const float midGain = std::pow (10.0f, midRangeDb * std::clamp (midsKnob, -1.0f, 1.0f) / 20.0f);
    // The limit matters only at sample rates below about 3.6 kHz, where 1600 Hz would come too
    // near half the rate. The design is written into the shared object, not swapped for a new one,
    // so both filters pick it up.
    const auto centreHz = static_cast<float> (std::min (midCentreHz, 0.45 * driveSampleRate));
    *midCoefficients =
        juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (driveSampleRate, centreHz, midQ, midGain);
}

void DriveChain::process (float* left, float* right, int numSamples) noexcept
{
    if (driveScratchLength < 1)
        return;
    // With a scratch length of 512, a block of 1200 samples runs as 512, 512 and 176.
    for (int offset = 0; offset < numSamples; offset += driveScratchLength)
        processPiece (left + offset, right + offset, std::min (driveScratchLength, numSamples - offset));
}

void DriveChain::processPiece (float* left, float* right, int numSamples) noexcept
{
    // The shares add up to 1.0358, so the mix is about 0.3 dB louder than the driven signal
    // wherever the reduced copy equals it.
    constexpr float reducedShare = 0.5343f, drivenShare = 0.5015f;

    // Runs before the copy is taken, so the rate reduction works on the driven signal.
    drive.process (left, right, numSamples);

    float* const reducedLeft = driveScratch.data();
    float* const reducedRight = reducedLeft + driveScratchLength;
    // driveCrusher works in place, and the mix below still needs the unreduced signal.
    std::copy (left, left + numSamples, reducedLeft);
    std::copy (right, right + numSamples, reducedRight);
    driveCrusher.process (reducedLeft, reducedRight, numSamples);

    float* const io[2] = {left, right};
    const float* const reduced[2] = {reducedLeft, reducedRight};
    for (size_t ch = 0; ch < 2; ++ch)
    {
        float* const x = io[ch];
        for (int i = 0; i < numSamples; ++i)
            x[i] = reducedShare * reduced[ch][i] + drivenShare * x[i];

        // The filter's block process also sets states below 1e-8 to 0 afterwards.
        float* channelPointers[1] = {x};
        // The JUCE filter is mono, so each channel gets its own filter and a one-channel block
        // over the same memory.
        juce::dsp::AudioBlock<float> block (channelPointers, 1, static_cast<size_t> (numSamples));
        midFilters[ch].process (juce::dsp::ProcessContextReplacing<float> (block));

        if (toneActive)
        {
            auto& split = toneState[ch];
            for (int i = 0; i < numSamples; ++i)
            {
                // The high band is what the low-pass leaves over, so the two bands add up to the
                // input exactly apart from rounding, and only the gains colour the sound.
                const float low = split.process (x[i], toneCoefficient);
                x[i] = (x[i] - low) * toneHighGain + low * toneLowGain;
            }
        }
    }
}
} // namespace qel::fx
