/*
 * Builds the plugin's parameter layout and tells which ids belong to the MIDI setup. Each add
 * helper wraps one JUCE parameter type, so createParameterLayout reads as a table of id, label,
 * range and default. Float parameters also carry a function that turns the stored value into the
 * text shown. The ids in setupParameterIds must match ids added here, because presets and settings
 * look parameters up by them.
 */
#include "PasquinLayout.h"

#include "plugins/kestrune-pasquin/generators/GeneratorStyle.h"

#include <cmath>

namespace qel::pasquin
{
namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    constexpr int versionHint = 1;

    // The id is the key under which the tree saves a value, so renaming one cuts it off from
    // stored projects and presets.
    juce::ParameterID id (const char* name)
    {
        return {name, versionHint};
    }

    /** Rounded to the nearest integer, halves to even, as every value text here rounds. */
    int nearest (double value)
    {
        return static_cast<int> (std::nearbyint (value));
    }

    juce::String percent (int value)
    {
        return juce::String (value) + " %";
    }

    /** Fill and Jitter: the middle is the style's own amount, shown as "Style"; either side as a signed percent. */
    juce::String styleRelativeText (float value, int)
    {
        // 0.75 gives "+50 %" and 0.25 gives "-50 %", whose minus comes from the number itself.
        // Values within 0.0025 of the middle round to 0 and read "Style".
        const int n = nearest ((value - 0.5) * 200.0);
        if (n == 0)
            return "Style";
        return (n > 0 ? "+" : "") + percent (n);
    }

    void addChoice (Layout& layout, const char* name, const char* label, juce::StringArray choices, int defaultIndex)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (id (name), label, std::move (choices), defaultIndex));
    }

    void addInteger (Layout& layout, const char* name, const char* label, int lower, int upper, int defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterInt> (id (name), label, lower, upper, defaultValue));
    }

    void addFloat (Layout& layout, const char* name, const char* label, juce::NormalisableRange<float> range,
                   float defaultValue, std::function<juce::String (float, int)> text)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            id (name), label, range, defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (text))));
    }

    juce::StringArray styleNames()
    {
        juce::StringArray names;
        for (const auto& style : styleTable)
            names.add (style.name);
        return names;
    }
} // namespace

Layout createParameterLayout()
{
    Layout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("run"), "Run", true));
    // The stored value is the index, so inserting or reordering entries changes what saved
    // projects mean; the default 6 is "1/16".
    addChoice (layout, "rate", "Rate",
               {"1/4", "1/8D", "1/4T", "1/8", "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32"}, 6);
    // Shown as 50 % to 75 %: 0 reads "50 %", 1 reads "75 %", and 0.5 gives 62.5, which rounds to
    // the even 62.
    addFloat (layout, "swing", "Swing", {0.0f, 1.0f}, 0.0f,
              [] (float v, int) { return percent (nearest (25.0 * v + 50.0)); });

    constexpr float gateMin = 0.1f, gateMax = 2.0f, gateCentre = 1.0f;
    juce::NormalisableRange<float> gateRange{gateMin, gateMax};
    // Puts 1.0 (100 %) at the middle of the control's travel; an unskewed range would have 1.05
    // there.
    gateRange.setSkewForCentre (gateCentre);
    addFloat (layout, "gate", "Gate", gateRange, gateCentre,
              [] (float v, int) { return percent (nearest (100.0 * v)); });

    addInteger (layout, "transpose", "Transpose", -32, 32, 0);
    addChoice (layout, "pattern", "Pattern", {"1", "2", "3", "4", "5", "6", "7", "8"}, 0);
    addChoice (layout, "style", "Style", styleNames(), 0);
    addFloat (layout, "variation", "Variation", {0.0f, 1.0f}, 0.35f,
              [] (float v, int) { return percent (nearest (100.0 * v)); });
    addFloat (layout, "density", "Fill", {0.0f, 1.0f}, 0.5f, styleRelativeText);
    addFloat (layout, "jitter", "Jitter", {0.0f, 1.0f}, 0.5f, styleRelativeText);
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("auto"), "Auto-mutate", false));
    // The entries must keep the order of autoRateTable: the default 2 is "Every 2 bars", 8 quarter
    // notes there.
    addChoice (layout, "autoRate", "Auto-mutate Rate",
               {"Every half bar", "Every bar", "Every 2 bars", "Every 4 bars", "Every 8 bars"}, 2);
    addInteger (layout, "channel", "MIDI Channel", 1, 16, 1);
    addInteger (layout, "cc1", "CC 1 Number", 0, 119, 74);
    addInteger (layout, "cc2", "CC 2 Number", 0, 119, 71);
    addChoice (layout, "direction", "Direction", {"Forward", "Reverse", "Ping-Pong", "Random"}, 0);
    addChoice (layout, "keys", "Keys", {"Off", "Transpose", "Gate"}, 1);
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("chain"), "Chain", false));
    addInteger (layout, "chainEnd", "Chain End", 1, 8, 1);
    return layout;
}

bool isSetupParameter (const juce::String& parameterId)
{
    // Compares the text, not the pointers, and case counts: "cc1" matches, "CC1" does not.
    for (const auto* setupId : setupParameterIds)
        if (parameterId == setupId)
            return true;
    return false;
}
} // namespace qel::pasquin
