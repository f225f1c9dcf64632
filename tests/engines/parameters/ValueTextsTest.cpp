#include "shared/engines/parameters/ValueTexts.h"

#include "shared/engines/parameters/ParameterRanges.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::fx;

TEST (ValueTexts, ShowValuesAsTheParametersDo)
{
    struct Row
    {
        TextFromValue toText;
        float value;
        const char* text;
    };
    const Row rows[] = {
        {percentText, 7, "7 %"},
        {percentText, 12.5f, "12 %"}, // halves to even
        {percentText, 13.5f, "14 %"},
        {fractionPercentText, 1.2f, "120 %"},
        {fractionPercentText, 0.5f, "50 %"},
        {signedPercentText, 0, "0 %"},
        {signedPercentText, -0.4f, "0 %"},
        {signedPercentText, 0.6f, "+1 %"},
        {signedPercentText, -0.6f, "-1 %"},
        {signedPercentText, 100, "+100 %"},
        {bandMixText, 1, "100 %"},
        {bandMixText, 0, "0 %"},
        {bandMixText, 0.505f, "50 %"},
        {dbText, 0, "0.0 dB"},
        {dbText, 0.04f, "+0.0 dB"},
        {dbText, -0.04f, "-0.0 dB"},
        {dbText, 3, "+3.0 dB"},
        {dbText, -12, "-12.0 dB"},
        {knobHzText, 0, "2 Hz"},
        {knobHzText, 40, "136 Hz"}, // 2 x 1500^(0.4^0.6) = 136.1
        {knobHzText, 100, "3000 Hz"},
        {knobHzText, 150, "3000 Hz"},
        {cutoffText, 0, "300 Hz"},
        {cutoffText, 60, "9204 Hz"},     // 300 x 66.6667^(0.6^0.4) = 9203.6
        {cutoffText, 96.9f, "18976 Hz"}, // 300 x 66.6667^(0.969^0.4); 19000 Hz is reached at 96.974
        {cutoffText, 97.0f, "Off"},
        {cutoffText, 100, "Off"},
        {filterFrequencyText, 0, "200 Hz"},
        {filterFrequencyText, 48.7f, "644 Hz"}, // 200 x 8^(0.487^0.8) = 644.0
        {filterFrequencyText, 100, "1600 Hz"},
        {frequencyText, 0.35f, "0.35 Hz"},
        {frequencyText, 0.6f, "0.60 Hz"},
        {frequencyText, 1.5f, "1.5 Hz"},
        {kiloHertzText, 250, "250 Hz"},
        {kiloHertzText, 999.6f, "1000 Hz"}, // the threshold compares the unrounded value
        {kiloHertzText, 1500, "1.5 kHz"},
        {kiloHertzText, 2500, "2.5 kHz"},
        {kiloHertzText, 20000, "20.0 kHz"},
        {eqFrequencyText, 999, "999 Hz"},
        {eqFrequencyText, 1000, "1.00 kHz"},
        {eqFrequencyText, 12500, "12.5 kHz"},
        {qText, 0.71f, "0.71"},
        {qText, 12, "12.0"},
        {msText, 40, "40 ms"},
        {secondsText, 0.4f, "400 ms"},
        {secondsText, 0.9996f, "1000 ms"},
        {secondsText, 1.8f, "1.80 s"},
        {secondsText, 10, "10.00 s"},
        {degreesText, 110, "110\xc2\xb0"},
        {tremoloRateText, 0.5f, "1/4T"},
        {tremoloRateText, 1, "1/32"},
        {tremoloRateText, 0, "1/1."},
        {filterTimeText, 0.5f, "1/4T"},
        {filterTimeText, 0, "1/32"},
        {filterTimeText, 1, "1/1."},
        {delayTimeText, 5.0f / 14, "1/8"},
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.toText (row.value, 0), juce::String::fromUTF8 (row.text)) << row.text;
}

TEST (ValueTexts, TypedTextsAreReadInTheUnitTheyAreWrittenIn)
{
    struct Row
    {
        ValueFromText fromText;
        const char* text;
        float value;
    };
    const Row rows[] = {
        // Frequencies: kilohertz are read as such, bare numbers and hertz as hertz.
        {hertzFromText, "1.5 kHz", 1500},
        {hertzFromText, "2.5khz", 2500},
        {hertzFromText, "250 Hz", 250},
        {hertzFromText, " 800 ", 800},
        {hertzFromText, "1.5", 1.5f},
        // Times: a seconds parameter reads milliseconds, a milliseconds parameter reads seconds.
        {secondsFromText, "400 ms", 0.4f},
        {secondsFromText, "2 s", 2},
        {secondsFromText, "1.8", 1.8f},
        {millisecondsFromText, "2 s", 2000},
        {millisecondsFromText, "40 ms", 40},
        {millisecondsFromText, "40", 40},
        // Percent of a fraction, and the band mixes, whose numbers are always percent.
        {fractionFromPercentText, "120 %", 1.2f},
        {fractionFromPercentText, "1.2", 1.2f},
        {bandMixFromText, "50", 0.5f},
        {bandMixFromText, "50 %", 0.5f},
        // Texts whose unit needs no conversion: the leading number, sign and exponent included.
        {numberFromText, "+3.0 dB", 3},
        {numberFromText, "-6 dB", -6},
        {numberFromText, "110\xc2\xb0", 110},
        {numberFromText, ".5", 0.5f},
        {numberFromText, "2e1 %", 20},
        {numberFromText, "loud", 0},
        // Knobs that show a frequency read a frequency back as the position that shows it.
        {knobHzFromText, "3000 Hz", 100},
        {knobHzFromText, "3 kHz", 100},
        {knobHzFromText, "2 Hz", 0},
        {knobHzFromText, "1 Hz", 0},
        {knobHzFromText, "40", 40},
        {cutoffFromText, "Off", 100},
        {cutoffFromText, "300 Hz", 0},
        {cutoffFromText, "60", 60},
        {filterFrequencyFromText, "1600 Hz", 100},
        {filterFrequencyFromText, "200 Hz", 0},
        // Division names read back as the position of their row.
        {tremoloRateFromText, "1/32", 1},
        {tremoloRateFromText, "1/1.", 0},
        {tremoloRateFromText, "1/4t", 0.5f},
        {tremoloRateFromText, "0.25", 0.25f},
        {filterTimeFromText, "1/4T", 0.5f},
        {filterTimeFromText, "1/1.", 1},
        {delayTimeFromText, " 1/8 ", 5.0f / 14},
    };
    for (const auto& row : rows)
        EXPECT_NEAR (row.fromText (juce::String::fromUTF8 (row.text)), row.value, 1e-4f) << row.text;
}

/** What a host does: shows a value, and reads the shown text back as the user typed it. */
float throughText (const juce::NormalisableRange<float>& range, ValueText text, float value)
{
    juce::AudioParameterFloat parameter ({"p", 1}, "P", range, range.start, floatAttributes (text));
    const juce::AudioProcessorParameter& hostView = parameter;
    const auto shown = hostView.getText (parameter.convertTo0to1 (value), 0);
    return parameter.convertFrom0to1 (hostView.getValueForText (shown));
}

TEST (ValueTexts, ShownValuesComeBackWithinTheirTextsResolution)
{
    struct Row
    {
        juce::NormalisableRange<float> range;
        ValueText text;
        float value;
        float tolerance; // half a step of the text
    };
    const Row rows[] = {
        {crossoverRange(), valueText::kiloHertz, 2500, 50},
        {crossoverRange(), valueText::kiloHertz, 250, 0.5f},
        {centredRange (1000, 20000, 6000), valueText::kiloHertz, 6000, 50},
        {centredRange (0.4f, 5, 2.2f), valueText::seconds, 1.8f, 0.005f},
        {centredRange (0.4f, 5, 2.2f), valueText::seconds, 0.75f, 0.0005f},
        {{0, 60}, valueText::milliseconds, 23, 0.5f},
        {{0.5f, 1.5f}, valueText::fractionPercent, 1.2f, 0.005f},
        {{0, 1}, valueText::bandMix, 0.5f, 0.005f},
        {{-12, 12, 0.1f}, valueText::decibels, -6.5f, 0.05f},
        {percentRange(), valueText::knobHz, 40, 0.5f},
        {percentRange(), valueText::filterFrequency, 48.7f, 0.2f},
        {percentRange(), valueText::cutoff, 60, 0.1f},
        {{0, 1}, valueText::tremoloRate, 0.5f, 0},
        {{0, 1, 0.0001f}, valueText::filterTime, 0.5f, 0},
    };
    for (const auto& row : rows)
        EXPECT_NEAR (throughText (row.range, row.text, row.value), row.value, row.tolerance)
            << row.text.toText (row.value, 0);

    // Without its reader the framework takes the leading number as it stands, so "2.5 kHz" would come back as
    // 2.5 Hz, raised to the 40 Hz floor of the crossover range.
    EXPECT_FLOAT_EQ (throughText (crossoverRange(), {kiloHertzText, nullptr}, 2500), 40);
}
} // namespace
