#pragma once

#include "shared/services/state/ApplicationFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::mirrel
{
class KestruneMirrelProcessor;
class LoopRecorder;

/** The tempo as a file name shows it: a whole number when within 0.05 of one (120), else two decimals (97.45). */
[[nodiscard]] juce::String loopTempoText (double bpm);

/** The stretch length's display text with every "/" made "-" ("1-4", "2 Bars"); "Loop" without the parameter. */
[[nodiscard]] juce::String loopLengthText (const juce::RangedAudioParameter* stretchLength);

/** "Mirrel Loop 120 BPM 1 Bar 2026-12-29 174501.wav", with the local time. */
[[nodiscard]] juce::String loopFileName (double bpm, const juce::String& lengthText, juce::Time when);

/** "Kestrune Mirrel/Loops" in the maker's folder; the empty File when there is no maker's folder. */
[[nodiscard]] juce::File loopsFolder (const juce::File& maker = plugin::makerFolder());

/** Writes the buffer as a 24-bit integer WAV file at the rate. The file is written beside the target under a
    temporary name and takes the target's name only once it reads back whole, so a failure leaves no file, partly
    written or empty, behind. True only then. */
bool writeLoopWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Writes the recorder's marked loop into a new file of the folder, named from the tempo and the stretch length
    (made unique with "_2", "_3", ... before ".wav"). The written file, or the empty File when no loop is marked,
    the loop is not whole in the rings, or the file cannot be written. */
juce::File exportLoop (const LoopRecorder& recorder, double bpm, const juce::RangedAudioParameter* stretchLength,
                       const juce::File& folder, juce::Time when = juce::Time::getCurrentTime());

/** The page's export: the processor's marked loop at its current tempo and stretch length, into the loops folder.
    Message thread. */
juce::File exportLoopToFile (KestruneMirrelProcessor& processor, const juce::File& folder = loopsFolder());
} // namespace qel::mirrel
