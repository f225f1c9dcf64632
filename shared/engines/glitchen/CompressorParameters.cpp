/*
 * Declares the compressor's seven host parameters and converts their raw values to display text
 * and back. The layout function gives each parameter an identifier, range and default, and ties
 * the float ones to the text functions further down. The ratio parameter holds an index into the
 * engine's table of steps, so both its display and its parsing go through that table. The
 * functions share no state and can be called in any order.
 */
#include "shared/engines/glitchen/CompressorParameters.h"

#include "shared/engines/glitchen/CompressorEngine.h"

#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr int versionHint = 1;
    // Equals the last table entry: ratioText shows that step as "inf", and ratioFromText
    // substitutes it for a typed "inf", which then lies at distance 0 from step 9.
    constexpr float infiniteRatio = 100.0f;

    // Rounds to the nearest step and clamps to the table, so 3.6 reads step 4 (ratio 4) and 12
    // reads the last step.
    float ratioAt (float index)
    {
        const auto i = std::clamp (std::lround (index), 0L, static_cast<long> (compressorRatios.size() - 1));
        return compressorRatios[static_cast<size_t> (i)];
    }

    // The skew puts centre at half the control's travel: with the attack's 0.01..900 ms range, the
    // middle gives 6 ms.
    juce::NormalisableRange<float> skewedRange (float start, float end, float centre)
    {
        juce::NormalisableRange<float> range (start, end);
        range.setSkewForCentre (centre);
        return range;
    }

    /** One decimal, without the sign of a value that rounds to zero. */
    juce::String oneDecimal (float value)
    {
        const juce::String text (value, 1);
        return text == "-0.0" ? juce::String ("0.0") : text;
    }

    // The callables are captured by value because the parameter keeps them after this call. The
    // maximum length that JUCE passes is ignored, so the text is not shortened to fit.
    template <typename Text, typename Parse>
    juce::AudioParameterFloatAttributes textAttributes (Text text, Parse parse)
    {
        return juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([text] (float v, int) { return text (v); })
            .withValueFromStringFunction ([parse] (const juce::String& s) { return parse (s); });
    }
} // namespace

CompressorParameterIds CompressorParameterIds::withPrefix (const juce::String& prefix)
{
    // The values follow the member order of the struct, so makeup gets "cmp.gain". Saved states
    // and host automation find parameters by these strings, so changing one breaks both.
    return {prefix + "cmp.sensitivity", prefix + "cmp.ratio",    prefix + "cmp.attack",    prefix + "cmp.release",
            prefix + "cmp.gain",        prefix + "cmp.scfilter", prefix + "cmp.automakeup"};
}

void addCompressorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                              const CompressorParameterIds& ids, const juce::String& namePrefix)
{
    const auto id = [] (const juce::String& identifier) { return juce::ParameterID{identifier, versionHint}; };

    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids.sensitivity), namePrefix + "Sensitivity",
                                                             juce::NormalisableRange<float> (0.0f, 60.0f, 0.1f), 20.0f,
                                                             textAttributes (sensitivityText, valueFromText)));
    // The default 4 is an index, which happens to select ratio 4. The interval of 1 snaps the
    // control to whole steps.
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids.ratio), namePrefix + "Ratio",
                                                             juce::NormalisableRange<float> (0.0f, 9.0f, 1.0f), 4.0f,
                                                             textAttributes (ratioText, ratioFromText)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids.attack), namePrefix + "Attack",
                                                             skewedRange (0.01f, 900.0f, 6.0f), 2.0f,
                                                             textAttributes (timeMsText, msFromText)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ids.release), namePrefix + "Release",
                                                             skewedRange (1.0f, 2000.0f, 20.0f), 50.0f,
                                                             textAttributes (timeMsText, msFromText)));
    // No parser is given here: the parameter's default one keeps the sign of a typed number, which
    // valueFromText would drop.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        id (ids.makeup), namePrefix + "Makeup", juce::NormalisableRange<float> (-12.0f, 36.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int)
                                                                           { return gainDbText (v); })));
    layout.add (std::make_unique<juce::AudioParameterBool> (id (ids.sideChainFilter), namePrefix + "SC Filter", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (id (ids.autoMakeup), namePrefix + "Auto Makeup", false));
}

juce::String sensitivityText (float value)
{
    // A smaller value would print as "-0.0" once negated.
    constexpr float shownAsZero = 0.05f;
    const float a = std::clamp (value, 0.0f, 60.0f);
    return (a > shownAsZero ? juce::String (-a, 1) : juce::String ("0.0")) + " dB";
}

float valueFromText (const juce::String& text)
{
    return std::abs (text.getFloatValue());
}

juce::String ratioText (float index)
{
    constexpr float wholeTolerance = 0.01f;
    const float r = ratioAt (index);
    if (r >= infiniteRatio)
        return "inf : 1";
    // Whole ratios print without a decimal; 1.5 rounds to 2, misses the tolerance and keeps it.
    const float whole = std::round (r);
    if (std::abs (r - whole) < wholeTolerance)
        return juce::String (static_cast<int> (whole)) + " : 1";
    return juce::String (r, 1) + " : 1";
}

float ratioFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The floor of 1 keeps the logarithms below defined: zero, negative or unreadable text ends at
    // step 0.
    const float ratio = trimmed.startsWithIgnoreCase ("inf") ? infiniteRatio : std::max (trimmed.getFloatValue(), 1.0f);
    size_t nearest = 0;
    // Log distance compares ratios by factor: 14.5 goes to 20 (0.32) rather than to 10 (0.37),
    // though 10 is nearer by difference. On a tie the lower step stays, since only a smaller
    // distance replaces it.
    float nearestDistance = std::abs (std::log (compressorRatios[0] / ratio));
    for (size_t i = 1; i < compressorRatios.size(); ++i)
    {
        const float distance = std::abs (std::log (compressorRatios[i] / ratio));
        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return static_cast<float> (nearest);
}

juce::String timeMsText (float ms)
{
    // Each limit is where the rounded text would gain a digit: 9.996 would print as "10.00 ms", so
    // it moves on to "10.0 ms".
    if (ms < 9.995f)
        return juce::String (ms, 2) + " ms";
    if (ms < 99.95f)
        return juce::String (ms, 1) + " ms";
    if (ms < 999.5f)
        return juce::String (juce::roundToInt (ms)) + " ms";

    // Two decimals are printed before trimming, so the trim stops at the point and cannot eat
    // whole digits: 1204 ms gives "1.20" and then "1.2", 2000 ms gives "2." and then "2".
    const float seconds = std::round (ms / 10.0f) / 100.0f;
    auto text = juce::String (seconds, 2).trimCharactersAtEnd ("0");
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text + " s";
}

float msFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    const float number = trimmed.getFloatValue();
    // "ms" also ends in "s" and has to be ruled out, or "50 ms" would read as 50000.
    const bool seconds = trimmed.endsWithIgnoreCase ("s") && ! trimmed.endsWithIgnoreCase ("ms");
    return seconds ? number * 1000.0f : number;
}

juce::String gainDbText (float db)
{
    // Without this limit 0.04 would show as "+0.0 dB".
    constexpr float shownAsPositive = 0.05f;
    return (db > shownAsPositive ? "+" : "") + oneDecimal (db) + " dB";
}
} // namespace qel::fx
