#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::fx
{
/** The identifiers of one compressor's seven parameters. */
struct CompressorParameterIds
{
    juce::String sensitivity, ratio, attack, release, makeup, sideChainFilter, autoMakeup;

    /** The usual identifiers below a prefix: prefix + "cmp.sensitivity", ... */
    static CompressorParameterIds withPrefix (const juce::String& prefix);
};

/** Appends the compressor's parameters, each named namePrefix followed by its own name: Sensitivity, Ratio, Attack,
    Release, Makeup, SC Filter and Auto Makeup. */
void addCompressorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                              const CompressorParameterIds& ids, const juce::String& namePrefix);

/** The threshold as a level: "-20.0 dB". */
juce::String sensitivityText (float value);
/** The magnitude of the leading number, so that "-20.0 dB" reads back as 20. */
float valueFromText (const juce::String& text);
/** "4 : 1", "1.5 : 1", "inf : 1". */
juce::String ratioText (float index);
/** The ratio step nearest to the text's ratio (in log distance); "inf" is the last step. */
float ratioFromText (const juce::String& text);
/** "2.00 ms", "20.0 ms", "150 ms", "1.2 s". */
juce::String timeMsText (float ms);
/** Milliseconds, from a number followed by "ms" or nothing, or by "s" for seconds. */
float msFromText (const juce::String& text);
/** "+3.0 dB", "0.0 dB", "-2.5 dB". */
juce::String gainDbText (float db);
} // namespace qel::fx
