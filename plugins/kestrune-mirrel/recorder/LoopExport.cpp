#include "plugins/kestrune-mirrel/recorder/LoopExport.h"

#include "KestruneMirrelProcessor.h"
#include "plugins/kestrune-mirrel/layout/MirrelIds.h"
#include "plugins/kestrune-mirrel/recorder/LoopRecorder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace qel::mirrel
{
namespace
{
    constexpr int wavBits = 24;
    constexpr int streamBufferBytes = 32768;
    constexpr double wholeTempoTolerance = 0.05; // BPM

    /** True when the file holds the buffer's whole length, channels and depth as a WAV reader sees them. */
    bool readsBackWhole (const juce::File& file, const juce::AudioBuffer<float>& buffer)
    {
        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr || reader->lengthInSamples != buffer.getNumSamples() ||
            int (reader->numChannels) != buffer.getNumChannels() || reader->bitsPerSample != wavBits)
            return false;
        // The header is written last; the data before it must be there in full too.
        const auto dataBytes = juce::int64 (buffer.getNumSamples()) * buffer.getNumChannels() * (wavBits / 8);
        return file.getSize() >= dataBytes;
    }
} // namespace

juce::String loopTempoText (double bpm)
{
    const double whole = std::round (bpm); // halves away from zero
    if (std::abs (bpm - whole) < wholeTempoTolerance)
        return juce::String (juce::int64 (whole));
    return juce::String (bpm, 2);
}

juce::String loopLengthText (const juce::RangedAudioParameter* stretchLength)
{
    if (stretchLength == nullptr)
        return "Loop";
    return stretchLength->getCurrentValueAsText().replaceCharacter ('/', '-');
}

juce::String loopFileName (double bpm, const juce::String& lengthText, juce::Time when)
{
    return "Mirrel Loop " + loopTempoText (bpm) + " BPM " + lengthText + " " + when.formatted ("%Y-%m-%d %H%M%S") +
           ".wav";
}

juce::File loopsFolder (const juce::File& maker)
{
    if (maker == juce::File())
        return {};
    return maker.getChildFile ("Kestrune Mirrel").getChildFile ("Loops");
}

bool writeLoopWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (file == juce::File() || buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || ! (sampleRate > 0.0))
        return false;
    const auto folder = file.getParentDirectory();
    if (folder.createDirectory().failed())
        return false;

    // The temporary name does not end in ".wav", so no one takes a half-written file for a loop.
    const juce::TemporaryFile temporary (file,
                                         folder.getNonexistentChildFile (file.getFileName() + ".part", {}, false));
    const auto& part = temporary.getFile();
    {
        auto stream = std::make_unique<juce::FileOutputStream> (part, streamBufferBytes);
        if (! stream->openedOk())
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, unsigned (buffer.getNumChannels()), wavBits, juce::StringPairArray(), 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now, and closes it when released
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }
    return readsBackWhole (part, buffer) && temporary.overwriteTargetFileWithTemporary();
}

juce::File exportLoop (const LoopRecorder& recorder, double bpm, const juce::RangedAudioParameter* stretchLength,
                       const juce::File& folder, juce::Time when)
{
    // One load: start and length always belong to the same mark.
    const auto mark = recorder.loopMark();
    const int length = LoopRecorder::markLength (mark);
    if (length == 0 || folder == juce::File())
        return {};

    // The rate comes with the copy: a prepare at another rate may follow it at any time.
    juce::AudioBuffer<float> loop;
    double rate = 0.0;
    if (! recorder.copyLast (LoopRecorder::markStart (mark), length, loop, &rate))
        return {};

    // Whatever the texts hold, the name stays a plain name inside the folder.
    const auto name = juce::File::createLegalFileName (loopFileName (bpm, loopLengthText (stretchLength), when));
    const auto file = folder.getNonexistentChildFile (name.dropLastCharacters (4), ".wav", false);
    if (file.getParentDirectory() != folder || ! writeLoopWav (file, loop, rate))
        return {};
    return file;
}

juce::File exportLoopToFile (KestruneMirrelProcessor& processor, const juce::File& folder)
{
    return exportLoop (processor.loopRecorder(), processor.currentTempo(),
                       processor.parameterState().getParameter (ids::stretchLength), folder);
}
} // namespace qel::mirrel
