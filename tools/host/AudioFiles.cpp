/*
 * Moves WAV audio between disk and memory and converts its sample rate. Reading and opening for
 * writing throw on failure, so callers need no check for null. A recording is read whole, the
 * resampler turns its samples into a new buffer of about the same duration, and the writer is
 * returned open for the caller to fill.
 */
#include "AudioFiles.h"

#include "HostError.h"

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune::host
{
Recording readWav (const juce::File& file)
{
    if (! file.existsAsFile())
        throw failure ("no WAV file at " + file.getFullPathName());

    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw failure ("cannot read " + file.getFullPathName());
    juce::WavAudioFormat wav;
    // The reader takes over the stream, and with true as the last argument a failed opening
    // deletes it too.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        throw failure (file.getFullPathName() + " is not a WAV file that can be read");
    if (reader->numChannels < 1 || reader->lengthInSamples < 1)
        throw failure (file.getFullPathName() + " holds no audio");
    // An AudioBuffer counts its samples in int, so the casts below need this limit.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw failure (file.getFullPathName() + " is too long");

    Recording recording;
    recording.sampleRate = reader->sampleRate;
    recording.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    if (! reader->read (&recording.samples, 0, recording.samples.getNumSamples(), 0, true, true))
        throw failure ("could not read the samples of " + file.getFullPathName());
    return recording;
}

namespace
{
    /** The interpolator's gain for a steady signal at this ratio. Its table-driven sinc passes about 0.99 (-0.09 dB)
        with a flat response above, so dividing by this leaves the level as it was. */
    float gainAtZeroHz (double ratio)
    {
        constexpr int settledLength = 1024;
        // At a ratio of 2 this makes 512 outputs, and the one read is at index 256, well away from
        // the start, where the filter still sees the silence before the signal.
        std::vector<float> ones (settledLength, 1.0f), out (static_cast<size_t> (settledLength / ratio));
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, ones.data(), out.data(), static_cast<int> (out.size()), settledLength, 0);
        return out[out.size() / 2];
    }
} // namespace

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& samples, double fromRate, double toRate)
{
    const auto ratio = fromRate / toRate; // input samples per output sample
    const auto numOut = static_cast<int> (std::lround (samples.getNumSamples() / ratio));

    // The interpolator's output lags its input by its base latency; drop that much output at the start and feed
    // zeros at the end so that the last samples come out too.
    const auto lagOut = static_cast<int> (std::lround (juce::WindowedSincInterpolator::getBaseLatency() / ratio));
    // From 44.1 to 48 kHz the ratio is 0.91875. A latency of 100 input samples would then be a lag
    // of 109 outputs, and ceil (110 * 0.91875) + 1 = 103 zeros to feed.
    const auto padIn = static_cast<int> (std::ceil ((lagOut + 1) * ratio)) + 1;

    juce::AudioBuffer<float> padded (samples.getNumChannels(), samples.getNumSamples() + padIn);
    padded.clear();
    juce::AudioBuffer<float> produced (samples.getNumChannels(), numOut + lagOut);
    juce::AudioBuffer<float> result (samples.getNumChannels(), numOut);

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
    {
        padded.copyFrom (channel, 0, samples, channel, 0, samples.getNumSamples());
        // An interpolator carries filter history, so each channel starts with a fresh one.
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, padded.getReadPointer (channel), produced.getWritePointer (channel),
                              produced.getNumSamples(), padded.getNumSamples(), 0);
        result.copyFrom (channel, 0, produced, channel, lagOut, numOut);
    }
    result.applyGain (1.0f / gainAtZeroHz (ratio));
    return result;
}

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& file, double sampleRate, int numChannels)
{
    constexpr int floatBits = 32;

    // JUCE's file stream appends to an existing file, so the old one is deleted first.
    if (! file.getParentDirectory().createDirectory() || (file.exists() && ! file.deleteFile()))
        throw failure ("cannot write " + file.getFullPathName());

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        throw failure ("cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    // The stream stays owned here until the writer exists, so a refused format still closes the
    // file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), floatBits, {}, 0));
    if (writer == nullptr)
        throw failure ("cannot write a WAV file of " + juce::String (numChannels) + " channels at " +
                       juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now
    // The WAV header has its final length once the caller destroys the writer.
    return writer;
}
} // namespace kestrune::host
