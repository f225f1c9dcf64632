/*
 * Routes audio blocks to one of four reverbs and supplies what surrounds them: dry and wet gains,
 * tail length and the conversion of controls to engine units. Spring's gains and the tail read
 * settings held by the engines, so they follow the last control write. Preparation must come
 * first, since it sets up the engines and sizes the mono buffer. Spring and Shimmer share that
 * buffer, so they must be processed one after the other, not in parallel.
 */
#include "shared/engines/reverb/ReverbModule.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr float halfPi = 1.5707964f;

    // Studio and Simple keep the dry signal whole up to mix 0.5 and the wet one from there on.
    [[nodiscard]] float studioDry (float mix) noexcept
    {
        return std::min (2.0f * (1.0f - mix), 1.0f);
    }
    // A mix of 0.25 gives 0.5 to the power 1.5, about 0.354. The mix must not be negative, or the
    // power is not a number.
    [[nodiscard]] float studioWet (float mix) noexcept
    {
        return std::pow (std::min (2.0f * mix, 1.0f), 1.5f);
    }

    [[nodiscard]] float studioTail (const StudioReverb& reverb) noexcept
    {
        return reverb.getDecay() * 1.2f + 0.1f + reverb.getPredelayMs() * 0.001f;
    }

    constexpr float ampTailFactor = 2.6f, longestAmpTailSeconds = 25.0f;
    constexpr float springTailScale = 1.3f, springTailSeconds = 0.15f;
} // namespace

//==============================================================================
float ReverbModule::springAmpMixGain (float mixAmount, float springDecaySeconds) noexcept
{
    // k grows with the decay: 1.8 s gives 10^0.8, about 6.31, and each doubling multiplies it by
    // 2^0.7, about 1.62. At full mix and 1.8 s the gain is 1 / sqrt (7.31), about 0.37.
    const float k = std::pow (10.0f, (7.0f * std::log10 (springDecaySeconds / 1.8f) + 8.0f) / 10.0f);
    const float mix2 = mixAmount * mixAmount;
    return 1.0f / std::sqrt (1.0f + k * mix2 * mix2);
}

float ReverbModule::dryGain (int engine, float mixAmount) const noexcept
{
    switch (engine)
    {
    case springIndex:
        return spring.getAmp() ? springAmpMixGain (mixAmount, spring.getDecay()) : std::cos (mixAmount * halfPi);
    case studioIndex:
    case simpleIndex:
        return studioDry (mixAmount);
    default:
        // Shimmer and an index outside the enum share the equal-power pair with Spring's amp-off
        // case: cosine here, sine in wetGain, both about 0.707 at mix 0.5.
        return std::cos (mixAmount * halfPi);
    }
}

float ReverbModule::wetGain (int engine, float mixAmount) const noexcept
{
    switch (engine)
    {
    case springIndex:
        // With the amp on, wet is the dry gain times the mix squared, so dry squared plus k times
        // wet squared stays 1, and both gains are equal at full mix.
        return spring.getAmp() ? springAmpMixGain (mixAmount, spring.getDecay()) * mixAmount * mixAmount
                               : std::sin (mixAmount * halfPi);
    case studioIndex:
    case simpleIndex:
        return studioWet (mixAmount);
    default:
        return std::sin (mixAmount * halfPi);
    }
}

double ReverbModule::tailSeconds() const noexcept
{
    switch (getCurrentEngine())
    {
    case springIndex:
    {
        // With the amp on, the cap applies before the scaling: a decay of 4 s gives 10.4 x 1.3 +
        // 0.15 = 13.67 s, and the longest result is 32.65 s.
        const float ringing = spring.getAmp() ? std::min (longestAmpTailSeconds, ampTailFactor * spring.getDecay())
                                              : spring.effectiveDecaySeconds();
        return ringing * springTailScale + springTailSeconds;
    }
    case shimmerIndex:
        return (shimmer.getShimmerLevel() * 0.6f + 1.0f) * (shimmer.getDecay() * 1.5f + 0.25f);
    case simpleIndex:
        return studioTail (simple);
    default:
        return studioTail (studio);
    }
}

//==============================================================================
void ReverbModule::setShimmerControls (float decaySeconds, int octaveIndex, float lowCutHz, float highCutHz,
                                       float dampingPercent) noexcept
{
    constexpr float shortestDecay = 4.0f, longestDecay = 10.0f;
    shimmer.setDecay (std::clamp (decaySeconds, shortestDecay, longestDecay));
    shimmer.setShimmerLevel (1.0f); // the shifted path always returns at full level
    // Choice index 0, 1, 2 becomes -1, 0, 1.
    shimmer.setOctave (octaveIndex - 1);
    shimmer.setLowCut (lowCutHz);
    shimmer.setHighCut (highCutHz);
    shimmer.setDamping (dampingPercent * 0.01f);
}

void ReverbModule::setStudioControls (float decaySeconds, float preDelayMs, float dampingPercent, float lowCutHz,
                                      float highCutHz, float size) noexcept
{
    studio.setDecay (decaySeconds);
    studio.setPredelay (preDelayMs);
    studio.setDamping (dampingPercent * 0.01f);
    studio.setLowCut (lowCutHz);
    studio.setHighCut (highCutHz);
    studio.setSize (size);
}

// Decay and low cut rise exponentially, damping linearly: 50 % gives 0.8 x 2.5 = 2 s, about 66 Hz
// and 0.3. Amounts outside 0..100 take the nearer end.
void ReverbModule::setSimpleAmount (float amountPercent) noexcept
{
    // 0.8 s, damping 0.15 and no low cut at 0, up to 5 s, 0.45 and 220 Hz at 100 %. Size, pre-delay and high cut keep
    // their defaults. The damping factor is 0.45 - 0.15 as single precision gives it.
    const float a = std::clamp (amountPercent * 0.01f, 0.0f, 1.0f);
    simple.setDecay (0.8f * std::pow (6.25f, a));
    simple.setDamping (0.15f + 0.29999998f * a);
    simple.setLowCut (20.0f * std::pow (11.0f, a));
}

void ReverbModule::setSpringControls (float decaySeconds, float tensionPercent, float lowCutHz, float highCutHz,
                                      bool amp) noexcept
{
    spring.setDecay (decaySeconds);
    spring.setTension (tensionPercent * 0.01f);
    spring.setLowCut (lowCutHz);
    spring.setHighCut (highCutHz);
    spring.setAmp (amp);
}

//==============================================================================
void ReverbModule::prepareEngines (double sampleRate, int blockSize)
{
    shimmer.prepare (sampleRate);
    studio.prepare (sampleRate);
    simple.prepare (sampleRate);
    spring.prepare (sampleRate);
    // Allocated here so that blocks up to this size need no allocation while processing; the lower
    // bound keeps a negative size from wrapping to a huge one.
    monoBuffer.assign (static_cast<size_t> (std::max (blockSize, 1)), 0.0f);
    spring.stereo = true;
}

void ReverbModule::processEngine (int engine, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                  int numChannels, int numSamples) noexcept
{
    const float* inLeft = input.getReadPointer (0);
    // A mono input feeds channel 0 to both sides; the output needs two channels either way.
    const float* inRight = input.getReadPointer (numChannels > 1 ? 1 : 0);
    float* outLeft = output.getWritePointer (0);
    float* outRight = output.getWritePointer (1);

    if (engine == studioIndex || engine == simpleIndex)
    {
        (engine == studioIndex ? studio : simple).process (inLeft, inRight, outLeft, outRight, numSamples);
        return;
    }

    // The unit never hands over more than its prepared block, for which the buffer is sized.
    if (monoBuffer.size() < static_cast<size_t> (numSamples))
        monoBuffer.resize (static_cast<size_t> (numSamples), 0.0f);
    float* mono = monoBuffer.data();
    // Halving the sum keeps a signal that is equal on both sides at its level; opposite sides
    // cancel.
    if (numChannels > 1)
        for (int i = 0; i < numSamples; ++i)
            mono[i] = (inLeft[i] + inRight[i]) * 0.5f;
    else
        std::copy (inLeft, inLeft + numSamples, mono);

    if (engine == springIndex)
        spring.process (mono, outLeft, outRight, numSamples);
    else
        shimmer.process (mono, outLeft, outRight, numSamples);
}

void ReverbModule::resetEngine (int engine) noexcept
{
    // Clears the state of the chosen engine only. The mono buffer needs no clearing, as
    // processEngine overwrites the samples it passes on.
    switch (engine)
    {
    case springIndex:
        spring.reset();
        break;
    case shimmerIndex:
        shimmer.reset();
        break;
    case studioIndex:
        studio.reset();
        break;
    default:
        simple.reset();
        break;
    }
}
} // namespace qel::fx
