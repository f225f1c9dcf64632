/*
 * Decodes an in-memory WAV file into a NoiseRecording, giving the caller either a filled buffer or
 * an empty one and false.
 */
#include "tools/tape-hiss/TapeHiss.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace qel::tape_hiss
{
bool decodeNoiseRecording (std::span<const unsigned char> wav, NoiseRecording& recording)
{
    // Reset first, so that the early returns leave no samples from an earlier decode.
    recording.samples.setSize (0, 0);
    recording.sampleRate = 44100.0;
    if (wav.empty())
        return false;

    juce::WavAudioFormat format;
    // The reader takes the stream; the format deletes it itself when the bytes are not a WAV file.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (wav.data(), wav.size(), false), true));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    const int numChannels = juce::jlimit (1, 2, static_cast<int> (reader->numChannels));
    // The limit is applied in 64 bits, before the narrowing to int, which maxNoiseFrames fits.
    const auto numFrames = static_cast<int> (std::min (reader->lengthInSamples, maxNoiseFrames));
    recording.samples.setSize (numChannels, numFrames);
    if (! reader->read (&recording.samples, 0, numFrames, 0, true, numChannels == 2))
    {
        // A failed read may have filled part of the buffer, so it is emptied again.
        recording.samples.setSize (0, 0);
        return false;
    }
    recording.sampleRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    return true;
}
} // namespace qel::tape_hiss
