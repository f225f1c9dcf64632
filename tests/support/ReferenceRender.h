#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace kestrune::test
{
/** Renders kept from before a change, so that work on speed can show that the sound stayed as it was.

    Each reference is tests/engines/references/<name>.wav (16-bit, scaled to full scale; the scale is kept in the
    file's description). With KESTRUNE_WRITE_REFERENCES=1 in the environment the functions below write the render as
    the reference and report a perfect match; otherwise they compare against the stored file. A missing or mismatched
    reference fails the current test. */

/** The rate and block size of the reference renders, when a setting moves (inside the input's noise), and how deeply
    a render must null against its reference. */
inline constexpr double referenceSampleRate = 48000.0;
inline constexpr int referenceBlockSize = 128;
inline constexpr int referenceChangeAt = 14400; // 0.3 s

/** Whether the block of n samples from offset holds the sample at which a setting moves. */
[[nodiscard]] inline bool holdsReferenceChange (int offset, int n) noexcept
{
    return offset <= referenceChangeAt && referenceChangeAt < offset + n;
}
inline constexpr double requiredNullDb = -70.0;

/** One setting of an engine, rendered on demand. */
struct NamedRender
{
    std::string name;
    std::function<juce::AudioBuffer<float>()> render;
};

/** The fixed input of every reference: 0.5 s of ±0.5 noise (a fixed seed per channel), an impulse, a 1 kHz sine
    burst, then tailSeconds of silence for the engine's tail. */
juce::AudioBuffer<float> referenceInput (double sampleRate, int numChannels = 2, double tailSeconds = 0.4);

/** Runs `process (left, right, numSamples, offset)` over a stereo buffer in place, in blocks of blockSize samples;
    offset is where the block starts, for settings that change during the render. */
template <typename Process>
juce::AudioBuffer<float> renderInBlocks (juce::AudioBuffer<float> signal, int blockSize, Process&& process)
{
    for (int offset = 0; offset < signal.getNumSamples(); offset += blockSize)
    {
        const int n = std::min (blockSize, signal.getNumSamples() - offset);
        process (signal.getWritePointer (0, offset),
                 signal.getWritePointer (signal.getNumChannels() > 1 ? 1 : 0, offset), n, offset);
    }
    return signal;
}

/** How deeply the render nulls against its reference: 20·log10 (rms (render − reference) / rms (reference)), over all
    channels. 16-bit storage alone leaves about −90 dB on full-scale material. */
double nullDepthDb (const juce::AudioBuffer<float>& render, std::string_view name, double sampleRate = 48000);

/** For renders that cannot null (quantising or chaotic settings): the level difference and the worst difference of
    the 1/3-octave bands between 25 Hz and 20 kHz that lie within 60 dB of the strongest band, all in dB. */
struct LevelAndSpectrum
{
    double levelDb = 0;
    double worstBandDb = 0;
};
LevelAndSpectrum levelAndSpectrumDifference (const juce::AudioBuffer<float>& render, std::string_view name,
                                             double sampleRate = 48000);
} // namespace kestrune::test
