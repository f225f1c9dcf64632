/*
 * Produces the audio a host feeds to a plug-in: silence, repeatable noise, a recording or a
 * synthesised phrase. For the sources that keep state, prepare goes back to the start and each
 * fill carries on where the last one stopped, so prepare must come before the first fill.
 */
#include "SignalSources.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace kestrune::host
{
void Silence::fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);
}

void WhiteNoise::prepare (double)
{
    // Without reseeding, a second prepare would continue the old sequence instead of repeating it.
    random.setSeed (seed);
}

void WhiteNoise::fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // All channels draw from one generator in turn, so with several channels the samples each one
    // gets depend on the block size.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
    }
}

FilePlayback::FilePlayback (Recording recording, bool loop)
    : original (std::move (recording))
    , looping (loop)
{
}

void FilePlayback::prepare (double sampleRate)
{
    // Starts from the untouched original each time, so repeated rate changes do not resample audio
    // that was already resampled.
    playing = juce::approximatelyEqual (sampleRate, original.sampleRate)
                  ? original.samples
                  : resample (original.samples, original.sampleRate, sampleRate);
    position = 0;
}

void FilePlayback::fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto length = playing.getNumSamples();
    int done = 0;
    while (done < numSamples)
    {
        if (position >= length)
        {
            // The length test keeps an empty looping recording from spinning here for ever.
            if (! looping || length == 0)
                break;
            position = 0;
        }
        // A loop may wrap several times in one block: 100 samples into a block of 256 copies 100,
        // 100 and 56, leaving position at 56.
        const auto n = std::min (numSamples - done, length - position);
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.copyFrom (channel, done, playing, std::min (channel, playing.getNumChannels() - 1), position, n);
        done += n;
        position += n;
    }
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.clear (channel, done, numSamples - done);
}

DemoPhrase::DemoPhrase (double tempoBpm)
    : bpm (tempoBpm)
{
}

void DemoPhrase::prepare (double sampleRate)
{
    constexpr double secondsPerMinute = 60;
    constexpr double notesPerBeat = 2; // eighth notes
    rate = sampleRate;
    // At 48000 Hz and 120 bpm a note lasts 12000 samples. The minimum of 1 keeps the modulo in
    // nextSample from dividing by zero.
    samplesPerNote = std::max (1, static_cast<int> (std::lround (rate * secondsPerMinute / bpm / notesPerBeat)));
    decayPerSample = std::exp (-1.0 / (decaySeconds * rate));
    sampleInNote = 0;
    // nextSample steps the index before using it, so -1 makes the phrase begin at notes[0].
    noteIndex = -1;
}

float DemoPhrase::nextSample() noexcept
{
    constexpr double a4Hz = 440;
    constexpr int a4Note = 69;

    if (sampleInNote == 0)
    {
        noteIndex = (noteIndex + 1) % static_cast<int> (std::size (notes));
        // Equal temperament around A4: note 57 is 12 semitones below 69, so 440 * 2^-1 = 220 Hz.
        phaseIncrement = a4Hz * std::pow (2.0, (notes[noteIndex] - a4Note) / 12.0) / rate;
        envelope = 1;
    }
    sampleInNote = (sampleInNote + 1) % samplesPerNote;

    const auto angle = 2.0 * std::numbers::pi * phase;
    const auto tone = std::sin (angle) + secondHarmonicLevel * std::sin (2.0 * angle);
    phase += phaseIncrement;
    // Keeps only the fraction of a cycle. The phase is not reset at a new note, so the wave runs
    // on from where it was.
    phase -= std::floor (phase);
    envelope *= decayPerSample;
    return level * static_cast<float> (envelope * tone);
}

void DemoPhrase::fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (numChannels < 1)
        return;
    auto* first = buffer.getWritePointer (0);
    for (int i = 0; i < numSamples; ++i)
        first[i] = nextSample();
    // Copied, not generated again, because each nextSample call moves the phrase on.
    for (int channel = 1; channel < numChannels; ++channel)
        buffer.copyFrom (channel, 0, first, numSamples);
}
} // namespace kestrune::host
