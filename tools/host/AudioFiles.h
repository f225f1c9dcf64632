#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace kestrune::host
{
/** A whole WAV file in memory. */
struct Recording
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0;
};

/** Reads a WAV file. Throws a HostError when it is missing or is no WAV file. */
Recording readWav (const juce::File& file);

/** The recording played at another sample rate (windowed sinc), aligned to its start. */
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& samples, double fromRate, double toRate);

/** Opens a 32-bit float WAV file for writing, replacing what was there. Throws a HostError when it cannot. */
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int numChannels);
} // namespace kestrune::host
