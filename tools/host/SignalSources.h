#pragma once

#include "AudioFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrune::host
{
/** What the host plays into the plug-in's input, block by block. */
class SignalSource
{
public:
    virtual ~SignalSource() = default;

    /** May allocate; called before the first fill and whenever the sample rate changes. */
    virtual void prepare (double sampleRate) = 0;

    /** Writes the next numSamples into the first numChannels channels of the buffer. */
    virtual void fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept = 0;
};

class Silence final : public SignalSource
{
public:
    void prepare (double) override {}
    void fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept override;
};

/** Uniform white noise at +-0.5, the same on every run. */
class WhiteNoise final : public SignalSource
{
public:
    void prepare (double) override;
    void fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept override;

private:
    static constexpr juce::int64 seed = 20240531;
    static constexpr float amplitude = 0.5f;
    juce::Random random{seed};
};

/** A recording at the host's rate, once (then silence) or in a loop. A mono recording feeds every channel; a
    recording of fewer channels than the plug-in repeats its last one. */
class FilePlayback final : public SignalSource
{
public:
    FilePlayback (Recording recording, bool loop);

    void prepare (double sampleRate) override;
    void fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept override;

private:
    const Recording original;
    const bool looping;
    juce::AudioBuffer<float> playing;
    int position = 0;
};

/** A plucked A-minor arpeggio in eighth notes at the tempo, for editors that have nothing else to listen to. */
class DemoPhrase final : public SignalSource
{
public:
    explicit DemoPhrase (double tempoBpm);

    void prepare (double sampleRate) override;
    void fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept override;

private:
    static constexpr int notes[] = {57, 60, 64, 69, 72, 69, 64, 60}; // MIDI note numbers
    static constexpr float level = 0.25f;
    static constexpr double decaySeconds = 0.3; // time constant of a note's decay
    static constexpr double secondHarmonicLevel = 0.35;

    float nextSample() noexcept;

    const double bpm;
    double rate = 48000;
    int samplesPerNote = 1;
    int sampleInNote = 0;
    int noteIndex = 0;
    double phase = 0;          // of the fundamental, 0..1
    double phaseIncrement = 0; // per sample
    double envelope = 0;
    double decayPerSample = 0;
};
} // namespace kestrune::host
