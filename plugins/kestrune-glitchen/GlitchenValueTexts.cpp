#include "GlitchenValueTexts.h"

#include "shared/engines/glitchen/KnobCurves.h"
#include "shared/engines/parameters/FrequencyKnobs.h"
#include "shared/engines/parameters/NumberForms.h"
#include "shared/engines/parameters/ValueTexts.h"

#include <algorithm>
#include <cmath>

namespace glitchen_texts
{
namespace
{
    constexpr float statedRateHz = 48000.0f;

    float knob (float value) noexcept
    {
        return std::clamp (value / 100.0f, 0.0f, 1.0f);
    }

    /** A cut-off, or "Off" where the low-pass stages step aside. */
    juce::String cutoffOrOff (float hz)
    {
        return hz >= qel::fx::glitchen::lowPassBypassHz ? juce::String ("Off") : qel::fx::kiloHertzText (hz);
    }

    /** A rate reduced by holding every sample `hold` times at 48 kHz, or "Off" when nothing is held. */
    juce::String heldRate (double hold)
    {
        return hold <= 1.0 ? juce::String ("Off") : qel::fx::kiloHertzText (statedRateHz / static_cast<float> (hold));
    }
} // namespace

juce::String bitsText (float value, int)
{
    constexpr float fullBits = 16.0f, bitsRemoved = 12.0f, curve = 0.7f;
    return qel::fx::wholeNumber (fullBits - bitsRemoved * std::pow (knob (value), curve)) + " bit";
}

juce::String crasherRateText (float value, int)
{
    // The Crasher's hold length: 16^sqrt(knob), rounded, 1..16 samples.
    constexpr float longestHold = 16.0f;
    const auto hold = std::clamp (std::round (std::pow (longestHold, std::sqrt (knob (value)))), 1.0f, longestHold);
    return heldRate (hold);
}

juce::String crasherFilterText (float value, int)
{
    constexpr float lowestHz = 400.0f, span = 50.0f, curve = 0.4f;
    return cutoffOrOff (lowestHz * std::pow (span, std::pow (knob (value), curve)));
}

juce::String driveBitText (float value, int)
{
    // The Drive engine's bit-crusher rate falls from the sample rate at 0 to 1500 Hz at 100.
    constexpr float lowestHz = 1500.0f, curve = 1.1f;
    const float crusherHz = statedRateHz * std::pow (lowestHz / statedRateHz, std::pow (knob (value), curve));
    return heldRate (qel::fx::nearestWhole (statedRateHz / crusherHz));
}
juce::String ringFrequencyText (float value, int)
{
    return qel::fx::kiloHertzText (qel::fx::ringFrequencyKnob.hzAt (value));
}

juce::String ringHighCutText (float value, int)
{
    return cutoffOrOff (qel::fx::ringHighCutKnob.hzAt (value));
}
} // namespace glitchen_texts
