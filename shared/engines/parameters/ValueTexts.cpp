/*
 * Converts parameter values to the texts shown for them and typed texts back to values. Where a
 * text changes its unit or decimals, the unrounded value decides; the readers split the text into
 * a number and a unit and convert by the unit where it matters. Knob and division parameters hold
 * a position instead of the quantity shown, so their readers invert the curve or the table row.
 * The attribute builders at the end hand such a pair to the framework's float parameters.
 */
#include "shared/engines/parameters/ValueTexts.h"

#include "shared/engines/modulation/PitchRange.h"
#include "shared/engines/parameters/FrequencyKnobs.h"
#include "shared/engines/parameters/NumberForms.h"
#include "shared/engines/parameters/SyncedTimeRange.h"
#include "shared/engines/parameters/TempoDivisions.h"

namespace qel::fx
{
namespace
{
    constexpr float kiloHertzFrom = 1000.0f;
    constexpr float secondsFrom = 1.0f;

    bool isHertz (const juce::String& unit)
    {
        return unit == "hz" || unit == "khz";
    }

    // Units are compared in lower case, and one other than "khz" counts as hertz: "1.5 khz" gives
    // 1500, a bare "440" gives 440.
    float hertzOf (const TypedNumber& typed)
    {
        return float (typed.unit == "khz" ? typed.number * 1000.0 : typed.number);
    }

    /** A typed frequency on a knob whose text shows its curve's frequency: the knob position that shows it. */
    float knobFromText (const juce::String& text, const FrequencyKnob& curve)
    {
        const auto typed = readTypedNumber (text);
        // The unit decides the meaning: "440 Hz" is a frequency to look up on the curve, a bare
        // "44" is already the knob position. A unit without a number skips the curve.
        if (typed.hasNumber && isHertz (typed.unit))
            return curve.percentAt (hertzOf (typed));
        return float (typed.number);
    }

    /** A typed division name ("1/8T", any case) as its row, or -1. */
    int divisionRowOf (const juce::String& text)
    {
        const auto name = text.trim();
        // The whole name must match, so "1/8" is not mistaken for "1/8T" or "1/8.", which share
        // its beginning.
        for (size_t row = 0; row < tempoDivisions.size(); ++row)
            if (name.equalsIgnoreCase (tempoDivisions[row].text))
                return int (row);
        return -1;
    }
} // namespace

juce::String percentText (float value, int)
{
    return wholeNumber (value) + " %";
}

juce::String fractionPercentText (float value, int)
{
    return wholeNumber (value * 100.0f) + " %";
}

juce::String signedPercentText (float value, int)
{
    // Rounds before choosing the sign, so that the sign fits the digits shown: 0.4 and -0.4 both
    // read "0 %".
    const double whole = nearestWhole (value);
    if (whole == 0.0)
        return "0 %";
    return (whole > 0.0 ? "+" : "") + wholeNumber (whole) + " %";
}

juce::String bandMixText (float value, int)
{
    return wholeNumber (100.0f * value) + " %";
}

juce::String dbText (float value, int)
{
    // The sign comes from the unrounded value, so 0.04 reads "+0.0 dB"; a negative value brings
    // its own minus.
    return (value > 0.0f ? "+" : "") + fixedDecimals (value, 1) + " dB";
}

juce::String hzText (float value, int)
{
    return wholeNumber (value) + " Hz";
}

juce::String knobHzText (float value, int)
{
    return hzText (ringFrequencyKnob.hzAt (value));
}

juce::String cutoffText (float value, int)
{
    // The threshold for "Off" is a frequency, so the knob position has to go through the curve
    // first.
    const float hz = ringHighCutKnob.hzAt (value);
    return hz >= ringHighCutOffFromHz ? juce::String ("Off") : hzText (hz);
}

juce::String filterFrequencyText (float value, int)
{
    return hzText (filterFrequencyKnob.hzAt (value));
}

juce::String frequencyText (float value, int)
{
    return fixedDecimals (value, value < 1.0f ? 2 : 1) + " Hz";
}

juce::String kiloHertzText (float value, int)
{
    if (value >= kiloHertzFrom)
        return fixedDecimals (value / 1000.0f, 1) + " kHz";
    return wholeNumber (value) + " Hz";
}

juce::String eqFrequencyText (float value, int)
{
    constexpr float oneDecimalFrom = 10000.0f;
    if (value < kiloHertzFrom)
        return wholeNumber (value) + " Hz";
    // The threshold is tested in hertz before rounding: 9999 Hz reads "10.00 kHz", 10000 Hz reads
    // "10.0 kHz".
    return fixedDecimals (value / 1000.0f, value < oneDecimalFrom ? 2 : 1) + " kHz";
}

juce::String qText (float value, int)
{
    constexpr float oneDecimalFrom = 10.0f;
    return fixedDecimals (value, value < oneDecimalFrom ? 2 : 1);
}

juce::String msText (float value, int)
{
    return wholeNumber (value) + " ms";
}

juce::String secondsText (float value, int)
{
    if (value < secondsFrom)
        return wholeNumber (value * 1000.0f) + " ms";
    return fixedDecimals (value, 2) + " s";
}

juce::String degreesText (float value, int)
{
    // The degree sign is two bytes in UTF-8; juce::String would take a plain char pointer as
    // ASCII.
    return wholeNumber (value) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

juce::String tremoloRateText (float value, int)
{
    return tempoDivisions[size_t (divisionRowFalling (value))].text;
}

juce::String filterTimeText (float value, int)
{
    return tempoDivisions[size_t (divisionRowRising (value))].text;
}

juce::String delayTimeText (float value, int)
{
    const auto& delayTime = delayTimeRange();
    return delayTime.divisions[size_t (delayTime.steppedIndex (value))].text;
}

juce::String semitoneText (float value, int)
{
    return modulation::pitchText (value);
}

float numberFromText (const juce::String& text)
{
    return float (readTypedNumber (text).number);
}

float fractionFromPercentText (const juce::String& text)
{
    const auto typed = readTypedNumber (text);
    // Only a percent sign scales: "50 %" and "0.5" both give 0.5. bandMixFromText differs, as it
    // reads "0.5" as half a percent, 0.005.
    return float (typed.unit == "%" ? typed.number * 0.01 : typed.number);
}

float bandMixFromText (const juce::String& text)
{
    return float (readTypedNumber (text).number * 0.01);
}

float hertzFromText (const juce::String& text)
{
    return hertzOf (readTypedNumber (text));
}

float millisecondsFromText (const juce::String& text)
{
    const auto typed = readTypedNumber (text);
    return float (typed.unit == "s" ? typed.number * 1000.0 : typed.number);
}

float secondsFromText (const juce::String& text)
{
    const auto typed = readTypedNumber (text);
    return float (typed.unit == "ms" ? typed.number * 0.001 : typed.number);
}

float knobHzFromText (const juce::String& text)
{
    return knobFromText (text, ringFrequencyKnob);
}

float cutoffFromText (const juce::String& text)
{
    if (text.trim().equalsIgnoreCase ("off"))
        return 100.0f;
    return knobFromText (text, ringHighCutKnob);
}

float filterFrequencyFromText (const juce::String& text)
{
    return knobFromText (text, filterFrequencyKnob);
}

// "1/8" is row 5, hence 1 - 5/14, about 0.643, which divisionRowFalling takes back to row 5. Text
// that names no division is read as the position itself.
float tremoloRateFromText (const juce::String& text)
{
    // The row falls as the position rises: row r is the position 1 - r / 14.
    if (const int row = divisionRowOf (text); row >= 0)
        return 1.0f - float (row) / float (lastTempoDivision);
    return numberFromText (text);
}

float filterTimeFromText (const juce::String& text)
{
    // Runs the other way from the tremolo rate: row 5 is 5/14, about 0.357.
    if (const int row = divisionRowOf (text); row >= 0)
        return float (row) / float (lastTempoDivision);
    return numberFromText (text);
}

float delayTimeFromText (const juce::String& text)
{
    // The row is searched in tempoDivisions but divided by the size of the range's own table, so
    // both must stay the same table, with at least two rows.
    if (const int row = divisionRowOf (text); row >= 0)
        return float (row) / float (delayTimeRange().divisions.size() - 1);
    return numberFromText (text);
}

float semitonesFromText (const juce::String& text)
{
    constexpr double semitonesPerOctave = 12.0;
    const auto typed = readTypedNumber (text);
    return float (typed.unit == "oct" ? typed.number * semitonesPerOctave : typed.number);
}

juce::AudioParameterFloatAttributes floatAttributes (ValueText text)
{
    return floatAttributes (text.toText, text.fromText);
}

juce::AudioParameterFloatAttributes floatAttributes (TextFromValue toText, ValueFromText fromText)
{
    // Each "with" call returns a changed copy, so its result must be assigned or the function is
    // lost.
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText);
    if (fromText != nullptr)
        attributes = attributes.withValueFromStringFunction (fromText);
    return attributes;
}

juce::AudioParameterFloatAttributes bandMixAttributes()
{
    return floatAttributes (valueText::bandMix);
}
} // namespace qel::fx
