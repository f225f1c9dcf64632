#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::fx
{
/** The framework's shape of a value-to-text converter; the maximum length is ignored. */
using TextFromValue = juce::String (*) (float value, int maximumLength);

/** Reads a typed text back. Text written in the unit that the parameter itself shows is read in that unit
    ("1.5 kHz" is 1500 Hz, "400 ms" on a seconds parameter is 0.4); a bare number is read as it stands. */
using ValueFromText = float (*) (const juce::String& text);

// Value texts; "whole" is the nearest integer with halves to even, and thresholds compare the unrounded value.
juce::String percentText (float value, int maximumLength = 0);         // "7 %"
juce::String fractionPercentText (float value, int maximumLength = 0); // 1.2 reads "120 %"
juce::String signedPercentText (float value, int maximumLength = 0);   // "+1 %", "0 %", "-1 %"
juce::String bandMixText (float value, int maximumLength = 0);         // 0.5 reads "50 %"
juce::String dbText (float value, int maximumLength = 0);              // "+3.0 dB", "0.0 dB", "-0.0 dB"
juce::String hzText (float value, int maximumLength = 0);              // "440 Hz"
juce::String knobHzText (float value, int maximumLength = 0);          // 0..100: 2 Hz to 3000 Hz
juce::String cutoffText (float value, int maximumLength = 0);          // 0..100: 300 Hz to "Off"
juce::String filterFrequencyText (float value, int maximumLength = 0); // 0..100: 200 Hz to 1600 Hz
juce::String frequencyText (float value, int maximumLength = 0);       // "0.35 Hz", "1.5 Hz"
juce::String kiloHertzText (float value, int maximumLength = 0);       // "250 Hz", "1.5 kHz"
juce::String eqFrequencyText (float value, int maximumLength = 0);     // "999 Hz", "1.00 kHz", "12.5 kHz"
juce::String qText (float value, int maximumLength = 0);               // "0.71", "12.0"
juce::String msText (float value, int maximumLength = 0);              // "40 ms"
juce::String secondsText (float value, int maximumLength = 0);         // "400 ms", "1.80 s"
juce::String degreesText (float value, int maximumLength = 0);         // "110°"
juce::String tremoloRateText (float value, int maximumLength = 0);     // the division of divisionRowFalling
juce::String filterTimeText (float value, int maximumLength = 0);      // the division of divisionRowRising
juce::String delayTimeText (float value, int maximumLength = 0);       // the division of delayTimeRange
juce::String semitoneText (float value, int maximumLength = 0);        // the pitch text: "+1.50 st", "-1 oct"

// Readers of typed texts.
float numberFromText (const juce::String& text);          // the leading number, whatever follows it
float fractionFromPercentText (const juce::String& text); // "120 %" is 1.2
float bandMixFromText (const juce::String& text);         // the number x 0.01: "50" and "50 %" are 0.5
float hertzFromText (const juce::String& text);           // "1.5 kHz" is 1500
float millisecondsFromText (const juce::String& text);    // "2 s" is 2000
float secondsFromText (const juce::String& text);         // "400 ms" is 0.4
float knobHzFromText (const juce::String& text);          // "440 Hz" is the position that shows 440 Hz
float cutoffFromText (const juce::String& text);          // "Off" is 100
float filterFrequencyFromText (const juce::String& text); // "800 Hz" is the position that shows 800 Hz
float tremoloRateFromText (const juce::String& text);     // "1/8" is the position of that division
float filterTimeFromText (const juce::String& text);
float delayTimeFromText (const juce::String& text);
float semitonesFromText (const juce::String& text); // "+1 oct" is 12, "7 st" and "7" are 7

/** A parameter's text and its reader, as one value. A null reader leaves the framework's number parsing. */
struct ValueText
{
    TextFromValue toText = nullptr;
    ValueFromText fromText = nullptr;
};

namespace valueText
{
    inline constexpr ValueText percent{percentText, numberFromText};
    inline constexpr ValueText fractionPercent{fractionPercentText, fractionFromPercentText};
    inline constexpr ValueText signedPercent{signedPercentText, numberFromText};
    inline constexpr ValueText bandMix{bandMixText, bandMixFromText};
    inline constexpr ValueText decibels{dbText, numberFromText};
    inline constexpr ValueText knobHz{knobHzText, knobHzFromText};
    inline constexpr ValueText cutoff{cutoffText, cutoffFromText};
    inline constexpr ValueText filterFrequency{filterFrequencyText, filterFrequencyFromText};
    inline constexpr ValueText frequency{frequencyText, hertzFromText};
    inline constexpr ValueText kiloHertz{kiloHertzText, hertzFromText};
    inline constexpr ValueText eqFrequency{eqFrequencyText, hertzFromText};
    inline constexpr ValueText q{qText, numberFromText};
    inline constexpr ValueText milliseconds{msText, millisecondsFromText};
    inline constexpr ValueText seconds{secondsText, secondsFromText};
    inline constexpr ValueText degrees{degreesText, numberFromText};
    inline constexpr ValueText tremoloRate{tremoloRateText, tremoloRateFromText};
    inline constexpr ValueText filterTime{filterTimeText, filterTimeFromText};
    inline constexpr ValueText delayTime{delayTimeText, delayTimeFromText};
    inline constexpr ValueText semitones{semitoneText, semitonesFromText};
} // namespace valueText

/** Float-parameter attributes with the text and, when given, its reader. */
[[nodiscard]] juce::AudioParameterFloatAttributes floatAttributes (ValueText text);
[[nodiscard]] juce::AudioParameterFloatAttributes floatAttributes (TextFromValue toText,
                                                                   ValueFromText fromText = nullptr);

/** The attributes of every band mix: "50 %" for 0.5, and typed numbers read as percent. */
[[nodiscard]] juce::AudioParameterFloatAttributes bandMixAttributes();
} // namespace qel::fx
