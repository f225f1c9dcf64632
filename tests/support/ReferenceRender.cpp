/*
 * Compares renders with stored WAV files, or writes those files when the environment asks for it.
 * Both comparison functions go through referenceFor, which either writes the render and returns
 * nothing, or reads the stored audio back at its original level. An empty result therefore has two
 * meanings, and the callers ask writingReferences again to tell a fresh write from a failure. The
 * rest builds the fixed input signal and measures power, in total and per band.
 */
#include "tests/support/ReferenceRender.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune::test
{
namespace
{
    constexpr int bitsPerSample = 16;
    constexpr double fullScale = 0.999; // the stored render's peak, below the 16-bit clip

    // Read from the environment at each call; only the exact value 1 counts, so "true" or "yes"
    // still compares.
    bool writingReferences()
    {
        return juce::SystemStats::getEnvironmentVariable ("KESTRUNE_WRITE_REFERENCES", "") == "1";
    }

    std::optional<juce::File> referenceFile (std::string_view name)
    {
        auto source = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_SOURCE", "");
        if (source.isEmpty())
        {
            ADD_FAILURE() << "KESTRUNE_SOURCE is not set: the reference renders cannot be found";
            return std::nullopt;
        }
        return juce::File (source)
            .getChildFile ("tests/engines/references")
            .getChildFile (juce::String (std::string (name)) + ".wav");
    }

    double peakOf (const juce::AudioBuffer<float>& b)
    {
        double p = 0;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            p = std::max (p, (double)b.getMagnitude (ch, 0, b.getNumSamples()));
        return p;
    }

    // Stores the render scaled so that its peak lands on fullScale, and keeps the factor so that
    // read can undo it. A render peaking at 0.25 is multiplied by 3.996; a silent one keeps a
    // factor of 1, which avoids a division by zero. It has to return void, because a failing
    // ASSERT_NE leaves with a plain return.
    void write (const juce::AudioBuffer<float>& render, const juce::File& file, double sampleRate)
    {
        auto peak = peakOf (render);
        auto scale = peak > 0 ? fullScale / peak : 1.0;
        // Rounded to the 16-bit steps here: the writer would truncate, which doubles the error.
        constexpr double steps = 32768.0;
        juce::AudioBuffer<float> scaled (render.getNumChannels(), render.getNumSamples());
        // A peak of 0.999 becomes round (32735.2) = 32735 steps, inside the 16-bit maximum of
        // 32767.
        for (int ch = 0; ch < render.getNumChannels(); ++ch)
            for (int i = 0; i < render.getNumSamples(); ++i)
                scaled.setSample (ch, i, (float)(std::round (render.getSample (ch, i) * scale * steps) / steps));

        file.getParentDirectory().createDirectory();
        // A FileOutputStream opened on an existing file appends to it, so the old reference has to
        // go first.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::StringPairArray metadata;
        metadata.set (juce::WavAudioFormat::bwavDescription, juce::String (scale, 17));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, (unsigned)render.getNumChannels(), bitsPerSample, metadata, 0));
        ASSERT_NE (writer, nullptr) << "cannot write " << file.getFullPathName();
        stream.release(); // the writer owns it now
        writer->writeFromAudioSampleBuffer (scaled, 0, scaled.getNumSamples());
    }

    /** The stored reference at its original level, or nothing (with a test failure) when it is missing or does not
        match the render's shape. */
    std::optional<juce::AudioBuffer<float>> read (const juce::File& file, const juce::AudioBuffer<float>& render)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
        {
            ADD_FAILURE() << "no reference render " << file.getFullPathName()
                          << " (make it from unchanged code with KESTRUNE_WRITE_REFERENCES=1)";
            return std::nullopt;
        }
        // The callers subtract sample by sample, which needs equal shapes.
        if ((int)reader->numChannels != render.getNumChannels() || reader->lengthInSamples != render.getNumSamples())
        {
            ADD_FAILURE() << "the render has " << render.getNumChannels() << " channels of " << render.getNumSamples()
                          << " samples; its reference " << reader->numChannels << " of " << reader->lengthInSamples;
            return std::nullopt;
        }
        juce::AudioBuffer<float> reference ((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read (&reference, 0, reference.getNumSamples(), 0, true, true);
        // A file without the factor in its description yields 0 here and stays at its stored
        // level.
        auto scale = reader->metadataValues[juce::WavAudioFormat::bwavDescription].getDoubleValue();
        if (scale > 0)
            reference.applyGain ((float)(1.0 / scale));
        return reference;
    }

    /** The reference for a comparison, or nothing when it was just written or cannot be had. */
    std::optional<juce::AudioBuffer<float>> referenceFor (const juce::AudioBuffer<float>& render, std::string_view name,
                                                          double sampleRate)
    {
        auto file = referenceFile (name);
        if (! file)
            return std::nullopt;
        if (writingReferences())
        {
            write (render, *file, sampleRate);
            return std::nullopt;
        }
        return read (*file, render);
    }

    double sumOfSquares (const juce::AudioBuffer<float>& b)
    {
        double sum = 0;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (auto s : std::span (b.getReadPointer (ch), (size_t)b.getNumSamples()))
                sum += (double)s * s;
        return sum;
    }

    /** Power in the 1/3-octave bands centred on 1 kHz · 2^(k/3) from 25 Hz to 20 kHz, summed over channels
        (Welch: Hann frames of 2^14 samples with half overlap). */
    std::vector<double> thirdOctavePowers (const juce::AudioBuffer<float>& b, double sampleRate)
    {
        // At 48 kHz a bin is 48000 / 16384 = 2.93 Hz wide, so even the lowest band, about 22.1 to
        // 27.8 Hz, catches two bins (23.4 and 26.4 Hz). A much shorter frame would leave low bands
        // empty.
        constexpr int order = 14, size = 1 << order, hop = size / 2;
        constexpr int lowestBand = -16, highestBand = 13; // 25 Hz and 20 kHz
        juce::dsp::FFT fft (order);
        std::vector<double> bins (size / 2 + 1, 0.0);
        // JUCE's real transform works in place and needs room for twice the FFT size.
        std::vector<float> frame ((size_t)size * 2);
        // A render of half a frame or less still gets one pass, padded with zeros; one of 20000
        // samples gets frames at 0 and 8192, the second also padded.
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int start = 0; start < std::max (1, b.getNumSamples() - hop); start += hop)
            {
                // The last transform left its spectrum in the buffer, and a frame past the end of
                // the render fills only part of it.
                std::fill (frame.begin(), frame.end(), 0.0f);
                for (int i = 0; i < size && start + i < b.getNumSamples(); ++i)
                    frame[(size_t)i] =
                        b.getSample (ch, start + i) * (float)(0.5 - 0.5 * std::cos (2 * std::numbers::pi * i / size));
                fft.performFrequencyOnlyForwardTransform (frame.data());
                for (size_t k = 0; k < bins.size(); ++k)
                    bins[k] += (double)frame[k] * frame[k];
            }

        std::vector<double> bands;
        for (int k = lowestBand; k <= highestBand; ++k)
        {
            auto centre = 1000.0 * std::exp2 (k / 3.0);
            // Edges lie a sixth of an octave either side of the centre: 891 to 1122 Hz around 1
            // kHz. The test below is half-open so that neighbouring bands do not both count a bin
            // on their shared edge.
            auto lo = centre * std::exp2 (-1.0 / 6), hi = centre * std::exp2 (1.0 / 6);
            double power = 0;
            for (size_t bin = 0; bin < bins.size(); ++bin)
                if (auto hz = (double)bin * sampleRate / size; hz >= lo && hz < hi)
                    power += bins[bin];
            bands.push_back (power);
        }
        return bands;
    }
} // namespace

juce::AudioBuffer<float> referenceInput (double sampleRate, int numChannels, double tailSeconds)
{
    auto samples = [sampleRate] (double seconds) { return (int)std::lround (seconds * sampleRate); };
    // At 48 kHz the noise fills samples 0 to 23999, the impulse sits at 26400, the burst runs from
    // 31200 to 38399, and the default tail brings the length to 57600.
    const int noiseLength = samples (0.5), impulseAt = noiseLength + samples (0.05),
              burstStart = impulseAt + samples (0.1), burstLength = samples (0.15);
    const int length = burstStart + burstLength + samples (tailSeconds);

    juce::AudioBuffer<float> input (numChannels, length);
    input.clear();
    auto burst = sine (1000, sampleRate, burstLength, 0.5f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto n = noise (noiseLength, 0.5f, 12345u + 7919u * (std::uint32_t)ch);
        input.copyFrom (ch, 0, n.data(), noiseLength);
        input.setSample (ch, impulseAt, 0.9f);
        input.copyFrom (ch, burstStart, burst.data(), burstLength);
    }
    return input;
}

// Negative infinity means a perfect match and positive infinity a failure, so an upper limit on
// the result passes the first and rejects the second.
double nullDepthDb (const juce::AudioBuffer<float>& render, std::string_view name, double sampleRate)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    auto reference = referenceFor (render, name, sampleRate);
    if (! reference)
        return writingReferences() ? -infinity : infinity;

    juce::AudioBuffer<float> difference (render);
    for (int ch = 0; ch < difference.getNumChannels(); ++ch)
        difference.addFrom (ch, 0, *reference, ch, 0, difference.getNumSamples(), -1.0f);
    auto referencePower = sumOfSquares (*reference);
    // Against a silent reference the ratio has no value: a silent render matches it perfectly,
    // anything else fails outright.
    if (referencePower <= 0)
        return sumOfSquares (difference) > 0 ? infinity : -infinity;
    // Both sums cover the same number of samples, so their ratio equals that of the mean squares.
    // The floor keeps log10 finite when the two are identical: a reference power of 1 then gives
    // -3000 dB.
    return 10 * std::log10 (std::max (sumOfSquares (difference), 1e-300) / referencePower);
}

LevelAndSpectrum levelAndSpectrumDifference (const juce::AudioBuffer<float>& render, std::string_view name,
                                             double sampleRate)
{
    constexpr double bandFloorDb = 60; // bands this far below the strongest are noise, not sound
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    auto reference = referenceFor (render, name, sampleRate);
    if (! reference)
        return writingReferences() ? LevelAndSpectrum{} : LevelAndSpectrum{infinity, infinity};

    auto powerDb = [] (double p) { return 10 * std::log10 (std::max (p, 1e-300)); };
    LevelAndSpectrum result;
    result.levelDb = powerDb (sumOfSquares (render)) - powerDb (sumOfSquares (*reference));

    auto rendered = thirdOctavePowers (render, sampleRate), stored = thirdOctavePowers (*reference, sampleRate);
    auto strongest = powerDb (*std::max_element (stored.begin(), stored.end()));
    // The stored render alone picks the bands. With the strongest at 20 dB, a band at -35 dB
    // counts and one at -45 dB does not. The largest absolute difference is kept, so loss and
    // excess weigh alike.
    for (size_t k = 0; k < stored.size(); ++k)
        if (stored[k] > 0 && powerDb (stored[k]) > strongest - bandFloorDb)
            result.worstBandDb = std::max (result.worstBandDb, std::abs (powerDb (rendered[k]) - powerDb (stored[k])));
    return result;
}
} // namespace kestrune::test
