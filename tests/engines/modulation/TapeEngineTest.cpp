#include "shared/engines/modulation/tape/TapeEngine.h"

#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qel::fx;
using namespace kestrune::test;

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

Stereo run (TapeEngine& tape, Stereo x, int blockSize = 512)
{
    const int n = int (x.left.size());
    for (int offset = 0; offset < n; offset += blockSize)
        tape.process (x.left.data() + offset, x.right.data() + offset, std::min (blockSize, n - offset));
    return x;
}

/** The curve y = v / sqrt (1 + (g v)²) with g = 6.6 s above 0 and 2.2 s below, as a reference. */
double tapeCurve (double v, double saturation)
{
    const double g = v >= 0 ? 6.6 * saturation : 2.2 * saturation;
    return v / std::sqrt (1 + g * g * v * v);
}
} // namespace

TEST (TapeEngine, WithEverySettingAtZeroDelaysByItsLatencyAndNothingElse)
{
    struct Case
    {
        double sampleRate;
        int latency; // round (1.5 ms × fs) + round (1.85 ms × fs)
    };
    for (auto [fs, latency] : {Case{44100, 148}, Case{48000, 161}, Case{96000, 322}})
    {
        TapeEngine tape;
        tape.prepare (fs);
        EXPECT_EQ (tape.getLatencySamples(), latency);

        const Stereo input{noise (4096, 0.5f, 3), noise (4096, 0.5f, 4)};
        const auto out = run (tape, input);
        for (int i = latency; i < 4096; ++i)
        {
            ASSERT_EQ (out.left[size_t (i)], input.left[size_t (i - latency)]) << fs << " Hz, " << i;
            ASSERT_EQ (out.right[size_t (i)], input.right[size_t (i - latency)]) << fs << " Hz, " << i;
        }
    }
}

TEST (TapeEngine, SaturationDrivesPositiveHalfWavesHarderAndKeepsTheSwingOfA014Signal)
{
    // At saturation 1 the curve's swing at ±0.14 is normalised back to 0.14. The positive peak is squeezed more
    // than the negative one; the closing DC blocker then centres the result on the curve's mean over a cycle.
    constexpr double fs = 48000;
    TapeEngine tape;
    tape.saturation = 1.0f;
    tape.prepare (fs);
    const auto tone = sine (100, fs, int (fs), 0.14f);
    const auto out = run (tape, {tone, tone});

    const double normaliser = 0.14 / ((tapeCurve (0.14, 1) - tapeCurve (-0.14, 1)) / 2);
    double mean = 0;
    for (int i = 0; i < 1000; ++i)
        mean += normaliser * tapeCurve (0.14 * std::sin (2 * std::numbers::pi * i / 1000), 1) / 1000;
    const double expectedTop = normaliser * tapeCurve (0.14, 1) - mean;     // 0.1217 + 0.0092
    const double expectedBottom = normaliser * tapeCurve (-0.14, 1) - mean; // -0.1583 + 0.0092

    const std::span<const float> settled (out.left.data() + 24000, 24000);
    const auto [bottom, top] = std::minmax_element (settled.begin(), settled.end());
    EXPECT_NEAR ((*top - *bottom) / 2, 0.14, 0.003);
    EXPECT_NEAR (*top, expectedTop, 0.003);
    EXPECT_NEAR (*bottom, expectedBottom, 0.003);
}

TEST (TapeEngine, SaturationKeepsAFlatResponseForQuietSignalsAtEveryRate)
{
    // A quiet signal sees the curve's slope 1 times the normaliser (1.183 at saturation 1). The band-limiting of the
    // 2× stage must remove the zero-stuffing's images: left in, they fold back onto the signal and comb its response.
    const double normaliser = 0.14 / ((tapeCurve (0.14, 1) - tapeCurve (-0.14, 1)) / 2);
    for (double fs : {22050.0, 32000.0, 44100.0, 96000.0})
        for (double hz : {200.0, 1000.0, std::min (0.3 * fs, 12000.0)})
        {
            TapeEngine tape;
            tape.saturation = 1.0f;
            tape.prepare (fs);
            const auto tone = sine (hz, fs, int (fs / 2), 0.001f);
            const auto out = run (tape, {tone, tone});
            const std::span<const float> settled (out.left.data() + int (fs / 4), size_t (fs / 4));
            EXPECT_NEAR (toDb (amplitudeAt (settled, hz, fs) / 0.001), toDb (normaliser), 0.3)
                << fs << " Hz rate, " << hz << " Hz tone";
        }
}

TEST (TapeEngine, StereoSmearFadesInAndOutAndThenLeavesTheSidesAlike)
{
    constexpr double fs = 44100;
    TapeEngine tape;
    tape.prepare (fs);
    const auto mono = noise (22050, 0.5f, 5);

    tape.stereo = 1.0f;
    auto wide = run (tape, {mono, mono});
    auto difference = [] (const Stereo& x, int from, int count)
    {
        double sum = 0;
        for (int i = from; i < from + count; ++i)
            sum += std::pow (double (x.left[size_t (i)]) - x.right[size_t (i)], 2);
        return std::sqrt (sum / count);
    };
    // The smear sits 82 samples into the engine and 66 before its end, so it starts to show at sample 148. Its share
    // climbs at 12 Hz: 1 - exp (-2π 12 t) is 0.07 to 0.16 in the first two milliseconds, 0.95 after 40 ms.
    const double full = difference (wide, 13230, 8820);
    EXPECT_GT (full, 0.2);
    EXPECT_LT (difference (wide, 148 + 40, 44), 0.25 * full);
    EXPECT_GT (difference (wide, 148 + 1764, 441), 0.85 * full);

    tape.stereo = 0.0f;
    auto narrow = run (tape, {mono, mono});
    // After the share has decayed to exactly 0 (about 0.15 s), the sides are the same again, sample for sample.
    for (int i = 11025; i < 22050; ++i)
        ASSERT_EQ (narrow.left[size_t (i)], narrow.right[size_t (i)]) << i;
}

TEST (TapeEngine, SynthesisedHissLiesAboveTheLowsAndBelowTheTop)
{
    // Without a recording the hiss is white noise high-passed at 700 Hz and low-passed twice at 11 kHz,
    // at 0.02 × noise² of its level.
    constexpr double fs = 44100;
    TapeEngine tape;
    tape.noise = 1.0f;
    tape.prepare (fs);
    const auto out = run (tape, {silence (int (fs)), silence (int (fs))});

    const std::span<const float> hiss (out.left.data() + 4410, 32768);
    const double at100 = amplitudeAt (hiss, 100, fs), at3k = amplitudeAt (hiss, 3000, fs),
                 at18k = amplitudeAt (hiss, 18000, fs);
    EXPECT_GT (toDb (at3k / at100), 12.0);
    EXPECT_GT (toDb (at3k / at18k), 3.0);
    EXPECT_GT (rms (hiss), 0.002);
    EXPECT_LT (rms (hiss), 0.02);
    EXPECT_GT (rms (std::span<const float> (out.right.data() + 4410, 32768)), 0.002);
}

TEST (TapeEngine, PlaysARecordingAtItsOwnRateAndLoopsItWithoutAClick)
{
    // A one-channel recording of a 1 kHz tone at 22.05 kHz, 0.4 s long, played at 44.1 kHz: the hiss is that tone,
    // at 0.4 × noise of its level. Crossfade min (0.25 × 8820, 0.25 × 22050) = 2205, loop 8820 - 2205 - 1 = 6614
    // recording samples = 13228 engine samples; the right channel starts half a loop (6614 engine samples) later.
    constexpr double recordingRate = 22050, fs = 44100;
    const auto recording = sine (1000, recordingRate, 8820, 0.5f);
    const float* channels[] = {recording.data()};

    TapeEngine tape;
    tape.noise = 1.0f;
    tape.setNoiseRecording (channels, 1, int (recording.size()), recordingRate);
    tape.prepare (fs);
    const auto out = run (tape, {silence (44100), silence (44100)});

    const std::span<const float> left (out.left);
    EXPECT_NEAR (dominantFrequency (left.subspan (4410, 8192), fs), 1000, 2);
    EXPECT_NEAR (peak (left.subspan (4410, 4410)), 0.4 * 0.5, 0.002);
    for (int i = 4410; i < 5410; ++i)
        ASSERT_NEAR (out.right[size_t (i)], out.left[size_t (i + 6614)], 1e-5) << i;

    // Across every pass of the seam, no step is larger than a clean 1 kHz sine of this level takes.
    double largestStep = 0;
    for (size_t i = 1; i < out.left.size(); ++i)
        largestStep = std::max (largestStep, double (std::abs (out.left[i] - out.left[i - 1])));
    EXPECT_LT (largestStep, 1.05 * 0.2 * 2 * std::numbers::pi * 1000 / fs);
}

TEST (TapeEngine, PlaysEachChannelOfAStereoRecordingFromItsStart)
{
    const std::vector<float> leftRecording (5000, 0.25f), rightRecording (5000, -0.5f);
    const float* channels[] = {leftRecording.data(), rightRecording.data()};
    TapeEngine tape;
    tape.noise = 0.5f;
    tape.setNoiseRecording (channels, 2, 5000, 44100);
    tape.prepare (44100);
    const auto out = run (tape, {silence (2000), silence (2000)});
    EXPECT_FLOAT_EQ (out.left[1000], 0.4f * 0.5f * 0.25f);
    EXPECT_FLOAT_EQ (out.right[1000], 0.4f * 0.5f * -0.5f);
}

TEST (TapeEngine, AMonoCallSoundsLikeTheLeftSideOfAStereoOne)
{
    // Long blocks reach the wear stage in 256-sample pieces with a silent right side; the left side must not notice.
    constexpr double fs = 48000;
    auto configure = [] (TapeEngine& tape)
    {
        tape.saturation = 0.6f;
        tape.wear = 0.8f;
        tape.flutter = 0.7f;
        tape.noise = 0.3f;
        tape.prepare (fs);
    };
    TapeEngine mono, stereo;
    configure (mono);
    configure (stereo);
    auto input = sine (330, fs, 9000, 0.4f);
    auto monoOut = input;
    mono.process (monoOut.data(), nullptr, 9000);
    const auto stereoOut = run (stereo, {input, silence (9000)}, 9000);
    for (size_t i = 0; i < monoOut.size(); ++i)
        ASSERT_EQ (monoOut[i], stereoOut.left[i]) << i;
}
