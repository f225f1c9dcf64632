/*
 * Gives the host tests their child runs and their WAV files. runHost puts the host's path before
 * the arguments and hands the line to runProcess. writeWav and readWavFile carry samples to and
 * from the disk as floats, and report trouble as failures of the running test.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace kestrune::test
{
ProcessResult runHost (const juce::StringArray& arguments, int timeoutMilliseconds)
{
    juce::StringArray commandLine{hostProgram().getFullPathName()};
    commandLine.addArray (arguments);
    return runProcess (commandLine, timeoutMilliseconds);
}

juce::File hostProgram()
{
    return juce::File (KESTRUNE_HOST_PROGRAM);
}

juce::File fixtureBundle()
{
    return juce::File (KESTRUNE_HOST_FIXTURE);
}

void writeWav (const juce::File& file, const WavContent& content)
{
    constexpr int floatBits = 32;
    // FileOutputStream opens an existing file at its end, so an older file would otherwise stay in
    // front of the new data.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    // 32 bits make JUCE write floating-point samples, so the tests can compare without the
    // rounding of an integer format.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), content.sampleRate, static_cast<unsigned int> (content.channels.size()), floatBits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream from here on; keeping it in both would delete it twice. When no
    // writer is made, the assertion returns first and the stream is still freed here.
    stream.release();

    std::vector<const float*> pointers;
    for (const auto& channel : content.channels)
        pointers.push_back (channel.data());
    // The first channel gives the length for all, so there must be at least one channel and none
    // may be shorter than it.
    ASSERT_TRUE (writer->writeFromFloatArrays (pointers.data(), static_cast<int> (pointers.size()),
                                               static_cast<int> (content.channels.front().size())));
}

WavContent readWavFile (const juce::File& file)
{
    WavContent content;
    auto stream = file.createInputStream();
    juce::WavAudioFormat wav;
    // The reader takes the stream over; the true has JUCE delete it also when the data is no WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? wav.createReaderFor (stream.release(), true)
                                                                       : nullptr);
    if (reader == nullptr)
    {
        ADD_FAILURE() << "no readable WAV file at " << file.getFullPathName();
        return content;
    }
    juce::AudioBuffer<float> samples (static_cast<int> (reader->numChannels),
                                      static_cast<int> (reader->lengthInSamples));
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    content.sampleRate = reader->sampleRate;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        content.channels.emplace_back (samples.getReadPointer (channel),
                                       samples.getReadPointer (channel) + samples.getNumSamples());
    return content;
}
} // namespace kestrune::test
