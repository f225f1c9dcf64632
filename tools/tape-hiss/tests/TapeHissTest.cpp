/*
 * Checks the embedded tape hiss as bytes and as sound, and the decoder's refusals. The byte tests
 * read embeddedWav directly and compare it with a fresh run of the generator. The sound tests go
 * through decoded, which decodes the recording once and shares it, and channel, which views one
 * track of it; Spectrum and the RMS helpers then measure those samples. Spectral limits are
 * relative to other bands of the same track, so they hold whatever the overall level.
 */
#include "tools/tape-hiss/TapeHiss.h"

#include "tests/support/Measures.h"
#include "tools/tape-hiss/HissGenerator.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <numeric>

using namespace qel::tape_hiss;
using kestrune::test::toDb;

namespace
{
const NoiseRecording& decoded()
{
    static const NoiseRecording recording = []
    {
        NoiseRecording r;
        // The result is not checked here: a failed decode leaves the recording empty, which the
        // channel count assertion in the layout test reports.
        decodeNoiseRecording (embeddedWav(), r);
        return r;
    }();
    return recording;
}

std::span<const float> channel (int c)
{
    // The span points into the static recording, so it stays valid between tests; c must be below
    // the channel count.
    return {decoded().samples.getReadPointer (c), size_t (decoded().samples.getNumSamples())};
}

/** Power spectral density by Welch's method: Hann-windowed 4096-point segments, half overlapped. */
class Spectrum
{
public:
    explicit Spectrum (std::span<const float> x)
        : power (size / 2 + 1, 0.0)
    {
        juce::dsp::FFT fft (order);
        // The transform works in place and needs twice the segment's length.
        std::vector<float> frame (2 * size);
        int count = 0;
        // Only whole segments count: 750529 samples give 365 of them and the tail is left out. The
        // input must hold at least one, as the sums are divided by count.
        for (size_t start = 0; start + size <= x.size(); start += size / 2, ++count)
        {
            // The last transform left its output here, and the loop below overwrites only the
            // first half.
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (size_t i = 0; i < size; ++i)
                frame[i] = x[start + i] * float (0.5 - 0.5 * std::cos (2 * std::numbers::pi * double (i) / size));
            fft.performFrequencyOnlyForwardTransform (frame.data());
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += double (frame[k]) * frame[k];
        }
        for (auto& p : power)
            p /= count;
    }

    /** Mean level in dB (arbitrary reference) of the band lowHz..highHz. */
    double bandDb (double lowHz, double highHz) const
    {
        double sum = 0;
        int bins = 0;
        // Bins lie 44100 / 4096, about 10.8 Hz, apart, so a narrow low band rests on very few:
        // 30..50 Hz takes only bins 3 and 4.
        for (size_t k = 0; k < power.size(); ++k)
            if (const double hz = double (k) * sampleRate / size; hz >= lowHz && hz <= highHz)
            {
                sum += power[k];
                ++bins;
            }
        // Averaging over the bins makes bands of different widths comparable. A band without bins
        // gives minus infinity instead of dividing by zero.
        return 10 * std::log10 (sum / std::max (bins, 1));
    }

    /** Level of the third of an octave around hz. */
    double at (double hz) const { return bandDb (hz / std::pow (2.0, 1.0 / 6), hz * std::pow (2.0, 1.0 / 6)); }

private:
    static constexpr int order = 12;
    static constexpr size_t size = 1 << order;
    std::vector<double> power;
};
} // namespace

TEST (TapeHiss, IsAStereo24BitWavOfSeventeenSecondsInTheExpectedLayout)
{
    const auto wav = embeddedWav();
    // 80 bytes of headers and junk, then 750529 frames of 6 bytes: 80 + 4503174. The RIFF size
    // below is 8 less, as it leaves out its own tag and size field.
    ASSERT_EQ (wav.size(), 4503254u);
    auto text = [&] (size_t at) { return std::string (reinterpret_cast<const char*> (wav.data() + at), 4); };
    auto word = [&] (size_t at)
    {
        return std::uint32_t (wav[at]) | std::uint32_t (wav[at + 1]) << 8 | std::uint32_t (wav[at + 2]) << 16 |
               std::uint32_t (wav[at + 3]) << 24;
    };
    EXPECT_EQ (text (0), "RIFF");
    EXPECT_EQ (word (4), 4503246u);
    EXPECT_EQ (text (8), "WAVE");
    EXPECT_EQ (text (12), "JUNK");
    EXPECT_EQ (word (16), 28u);
    // JUNK starts at 12 and takes 8 + 28 bytes, so the format chunk starts at 48; its 8 + 16 bytes
    // put the data chunk at 72.
    EXPECT_EQ (text (48), "fmt ");
    EXPECT_EQ (word (52), 16u);
    EXPECT_EQ (text (72), "data");
    EXPECT_EQ (word (76), 4503174u);

    ASSERT_EQ (decoded().samples.getNumChannels(), 2);
    EXPECT_EQ (decoded().samples.getNumSamples(), 750529);
    EXPECT_EQ (decoded().sampleRate, 44100.0);
}

TEST (TapeHiss, TheGeneratorMakesTheSameRecordingEveryTime)
{
    const auto wav = embeddedWav();
    const auto again = encodeWav (generateHiss());
    // Has to stop the test on a mismatch, since std::equal takes its length from the first range
    // alone.
    ASSERT_EQ (again.size(), wav.size());
    EXPECT_TRUE (std::equal (again.begin(), again.end(), wav.begin()));
}

TEST (TapeHiss, SoundsLikeTapeRatherThanWhiteNoise)
{
    for (int c = 0; c < 2; ++c)
    {
        const Spectrum spectrum (channel (c));
        const double presence = spectrum.bandDb (2000, 8000);

        // Thin below a few hundred hertz: the lows fall away at about 12 dB per octave.
        EXPECT_LT (spectrum.at (100), presence - 15) << c;
        EXPECT_LT (spectrum.at (200), presence - 6) << c;
        EXPECT_LT (spectrum.at (100), spectrum.at (200) - 8) << c;
        // Broadband through the middle, with a gentle lift of the presence region and no holes.
        for (double hz : {800.0, 1600.0, 3150.0, 6300.0, 10000.0})
            EXPECT_NEAR (spectrum.at (hz), presence, 4.5) << c << ", " << hz << " Hz";
        EXPECT_GT (spectrum.at (5000), spectrum.at (1000) + 1.5) << c;
        // Gently rolled off at the top.
        EXPECT_LT (spectrum.at (16000), spectrum.at (5000) - 6) << c;
        // The lower limit keeps the roll-off gentle: a steep cut would pass the check above but
        // fail here.
        EXPECT_GT (spectrum.at (16000), spectrum.at (5000) - 20) << c;
        EXPECT_LT (spectrum.at (20000), spectrum.at (16000) - 3) << c;
        // A faint rumble beneath, far below the hiss but well above where the hiss's own low end has fallen to.
        EXPECT_LT (spectrum.bandDb (30, 50), presence - 20) << c;
        EXPECT_GT (spectrum.bandDb (30, 50), presence - 36) << c;
    }
}

TEST (TapeHiss, HasTapeLevelsASlowWanderAndTracksThatAreMostlyTheirOwn)
{
    const auto left = channel (0), right = channel (1);
    // The target RMS of 0.02 is -34 dB. The generator applies one gain to both tracks together, so
    // each may sit slightly off it.
    EXPECT_NEAR (toDb (kestrune::test::rms (left)), -34.0, 0.5);
    EXPECT_NEAR (toDb (kestrune::test::rms (right)), -34.0, 0.5);
    EXPECT_LT (toDb (kestrune::test::peak (left)), -12.0);

    // Normalised to -1..1. The tracks share a fifth of their hiss power, so a value near 0.2 is
    // expected.
    const double correlation = std::inner_product (left.begin(), left.end(), right.begin(), 0.0) /
                               (kestrune::test::rms (left) * kestrune::test::rms (right) * double (left.size()));
    EXPECT_GT (correlation, 0.1);
    EXPECT_LT (correlation, 0.35);

    // Over half-second windows the level breathes by a fraction of a decibel, never by several.
    std::vector<double> levels;
    // 22050 samples are half a second; 34 windows fit and the last 829 samples are dropped.
    for (size_t start = 0; start + 22050 <= left.size(); start += 22050)
        levels.push_back (toDb (kestrune::test::rms (left.subspan (start, 22050))));
    const double mean = std::accumulate (levels.begin(), levels.end(), 0.0) / double (levels.size());
    double spread = 0;
    for (double l : levels)
        spread += (l - mean) * (l - mean) / double (levels.size());
    // The slow wander's depth of 0.07 is about 0.6 dB, so a lower limit of 0.2 fails if the level
    // stands still.
    EXPECT_GT (std::sqrt (spread), 0.2);
    EXPECT_LT (std::sqrt (spread), 1.5);
}

TEST (TapeHiss, DecodingRejectsWhatIsNotAWavFile)
{
    NoiseRecording recording;
    const std::vector<unsigned char> garbage (1000, 7);
    EXPECT_FALSE (decodeNoiseRecording (garbage, recording));
    EXPECT_EQ (recording.samples.getNumChannels(), 0);
    // An empty span returns before a reader is made.
    EXPECT_FALSE (decodeNoiseRecording ({}, recording));

    // A header that promises data it does not hold reads as empty.
    auto header = encodeWav ({std::vector<float>(), std::vector<float>()});
    // With no frames encodeWav writes just the 80 bytes before the samples and a data size of 0,
    // so there is nothing to decode.
    EXPECT_FALSE (decodeNoiseRecording (header, recording));
}
