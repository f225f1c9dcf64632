#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <span>

namespace qel::tape_hiss
{
/** The tape-hiss recording that the Tape engine plays, as the bytes of a WAV file: stereo, 24-bit PCM at 44.1 kHz,
    about 17 s. Synthesised at build time and compiled into the products that link it. */
[[nodiscard]] std::span<const unsigned char> embeddedWav() noexcept;

/** A noise recording decoded for the Tape engine, which plays it from these samples without copying them. */
struct NoiseRecording
{
    juce::AudioBuffer<float> samples; // one or two channels
    double sampleRate = 44100.0;
};

/** The longest recording taken: 600 s at 44.1 kHz. */
inline constexpr juce::int64 maxNoiseFrames = 26460000;

/** Decodes a WAV file held in memory (read in place) into at most two channels and maxNoiseFrames frames.
    Returns false, and leaves the recording empty, when the bytes are not a WAV file that can be read or hold no
    frames. */
bool decodeNoiseRecording (std::span<const unsigned char> wav, NoiseRecording& recording);
} // namespace qel::tape_hiss
