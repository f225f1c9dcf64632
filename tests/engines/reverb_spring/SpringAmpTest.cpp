#include "tests/engines/reverb_spring/SpringTestSupport.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

using namespace kestrune::test;
using kestrune::test::spring::Settings;
using qel::fx::SpringReverb;

namespace
{
constexpr double fs = 44100.0;

std::unique_ptr<SpringReverb> makeAmp (Settings settings = {})
{
    settings.amp = true;
    auto reverb = std::make_unique<SpringReverb>();
    spring::setUp (*reverb, settings);
    return reverb;
}

/** The chirp's stride: the stride whose Nyquist frequency is 6000 Hz over the tension factor, at most fs / 4000. */
int chirpStride (double tension)
{
    const double factor = std::exp2 ((1.0 - 2.0 * tension) / 2.0);
    const long largest = std::max (1L, std::lround (fs / 4000.0));
    return (int)std::min (largest, std::max (1L, std::lround (fs * factor / 12000.0)));
}

/** A tone under a Gaussian of the given spread, centred at 4 spreads. */
std::vector<float> gaussianBurst (double hz, double spreadSeconds, int length)
{
    std::vector<float> out ((size_t)length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / fs - 4.0 * spreadSeconds;
        out[(size_t)i] = (float)(0.5 * std::exp (-0.5 * t * t / (spreadSeconds * spreadSeconds)) *
                                 std::sin (2.0 * std::numbers::pi * hz * t));
    }
    return out;
}

/** When the first echo of a burst peaks in the output, in seconds: the strongest level within 2.5 ms of its rise. */
double firstEchoPeak (const std::vector<float>& out)
{
    constexpr size_t window = 11; // 0.25 ms
    const auto env = spring::envelope (out, window);
    const float top = *std::max_element (env.begin(), env.end());
    size_t rise = 0;
    while (env[rise] < 0.25f * top)
        ++rise;
    const auto end = env.begin() + (std::ptrdiff_t)std::min (env.size(), rise + 10);
    const auto strongest = (size_t)(std::max_element (env.begin() + (std::ptrdiff_t)rise, end) - env.begin());
    return ((double)strongest + 0.5) * window / fs;
}
} // namespace

// The amp's chirp filter is 108 stages of (z^-G - a) / (1 - a z^-G) with a = dispersion + 0.62 - 0.3: below fs / (2 G)
// a high tone is held back longer than a low one, by the stages' difference in group delay. The stride G and the
// coefficient follow the tension (G = 5, 4, 3 at 44.1 kHz). Short bursts keep the first loop's tap, which leads the
// others by some 4 ms, apart from them.
TEST (SpringAmp, ChirpHoldsHighTonesBackByTheStagesGroupDelay)
{
    constexpr double spread = 0.0006; // s
    for (double tension : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE (tension);
        const int stride = chirpStride (tension);
        const double a = -0.62 - 0.32 * (tension - 0.5) + 0.62 - 0.3;
        const double strideNyquist = fs / (2.0 * stride);
        const double low = 700.0, high = 0.65 * strideNyquist;
        const double expected =
            108.0 * (spring::allpassGroupDelay (stride, a, high, fs) - spring::allpassGroupDelay (stride, a, low, fs)) /
            fs;

        const double factor = std::exp2 ((1.0 - 2.0 * tension) / 2.0);
        const int length = (int)((0.04 * factor + 0.02) * fs); // past the first echoes, before the second trip
        auto lowAmp = makeAmp ({.tension = (float)tension}), highAmp = makeAmp ({.tension = (float)tension});
        const double lowPeak = firstEchoPeak (spring::render (*lowAmp, gaussianBurst (low, spread, length)).left);
        const double highPeak = firstEchoPeak (spring::render (*highAmp, gaussianBurst (high, spread, length)).left);
        EXPECT_NEAR (highPeak - lowPeak, expected, 0.1 * expected);
    }
}

// After the input stops the tank swings: its band below 1200 Hz at 2.4 Hz by 15.4 %, the band above at 4.8 Hz by 8.4 %,
// fading out over 1.0 + 0.4 x decay seconds. The split is two one-poles L, low = L (2 - L), high = (1 - L)^2, so a tone
// takes each swing in the share of it that is in phase with the tone. A second engine whose gate a 15 kHz tone holds
// open (the amp passes nothing that high) gives the same tail without the swing.
TEST (SpringAmp, TankSwingsAfterTheInputStopsAndNotBefore)
{
    for (double toneHz : {600.0, 3000.0})
    {
        SCOPED_TRACE (toneHz);
        const int stop = (int)fs, total = (int)(2.6 * fs);
        auto tone = sine (toneHz, fs, stop, 0.3f);
        tone.resize ((size_t)total, 0.0f);
        auto held = tone;
        const auto keeper = sine (15000.0, fs, total, 0.3f);
        for (size_t i = 0; i < held.size(); ++i)
            held[i] += keeper[i];

        auto stopping = makeAmp(), holding = makeAmp();
        const auto swung = spring::octaveBand (spring::render (*stopping, tone).left, toneHz, fs);
        const auto steady = spring::octaveBand (spring::render (*holding, held).left, toneHz, fs);

        constexpr size_t window = 441; // 10 ms
        const auto swungLevel = spring::envelope (swung, window), steadyLevel = spring::envelope (steady, window);
        std::vector<float> swing;
        for (size_t w = 0; w < swungLevel.size(); ++w)
            swing.push_back (swungLevel[w] / steadyLevel[w] - 1.0f);

        const size_t stopWindow = (size_t)stop / window;
        for (size_t w = 20; w < stopWindow; ++w) // a steady input: no swing
            ASSERT_NEAR (swing[w], 0.0f, 0.01f) << w;

        const auto split = spring::onePoleLowPass (1200.0, toneHz, fs);
        const double lowShare = (split * (2.0 - split)).real(), highShare = ((1.0 - split) * (1.0 - split)).real();
        const std::span<const float> after (swing.data() + stopWindow, 150); // the 1.5 s after the stop
        const double slow = amplitudeAt (after, 2.4, 100.0), fast = amplitudeAt (after, 4.8, 100.0);
        const double expectedRatio = 0.084 * std::abs (highShare) / (0.154 * std::abs (lowShare));
        EXPECT_NEAR (fast / slow, expectedRatio, 0.4 * expectedRatio + 0.05);

        const double early = peak (after.subspan (10, 40)), late = peak (after.subspan (130, 20));
        EXPECT_GT (early, 0.5 * 0.154 * std::abs (lowShare));
        EXPECT_LT (early, 1.05 * (0.154 * std::abs (split * (2.0 - split)) + 0.084 * std::norm (1.0 - split)));

        // The raised-cosine window, opened about 0.12 s after the stop (when the envelope has fallen to a quarter of
        // its peak), is down to a tenth 1.5 s after the stop.
        EXPECT_LT (late, 0.25 * early);
    }
}

// The amp network has no saturation: twice the input gives exactly twice the output (a power of two scales every
// value exactly), and both outputs carry the one mono signal.
TEST (SpringAmp, IsLinearAndMono)
{
    auto quiet = noise ((int)fs, 0.25f);
    auto loud = quiet;
    for (auto& v : loud)
        v *= 2.0f;
    auto a = makeAmp(), b = makeAmp();
    const auto once = spring::render (*a, quiet), twice = spring::render (*b, loud);
    EXPECT_EQ (once.left, once.right);
    for (size_t i = 0; i < once.left.size(); ++i) // exact but for values that fall below the normal range
        ASSERT_NEAR (twice.left[i], 2.0f * once.left[i], 1e-30f) << i;
}

namespace
{
/** |H|^2 of the bilinear fourth-order Butterworth low-pass at f. */
double butterworth4Power (double cornerHz, double hz)
{
    const double ratio = std::tan (std::numbers::pi * hz / fs) / std::tan (std::numbers::pi * cornerHz / fs);
    return 1.0 / (1.0 + std::pow (ratio, 8.0));
}

/** Power in an octave band about hz, as the test's band-pass weights it. */
template <typename Response>
double bandPower (double hz, Response response)
{
    const double w0 = 2.0 * std::numbers::pi * hz / fs, alpha = std::sin (w0) / 4.0;
    const double b0 = alpha / (1.0 + alpha), a1 = -2.0 * std::cos (w0) / (1.0 + alpha),
                 a2 = (1.0 - alpha) / (1.0 + alpha);
    double sum = 0;
    for (double f = 10.0; f < 0.5 * fs; f += 5.0)
    {
        const auto z = std::polar (1.0, -2.0 * std::numbers::pi * f / fs);
        const double band = std::norm (b0 * (1.0 - z * z) / (1.0 + a1 * z + a2 * z * z));
        sum += band * band * response (f);
    }
    return sum;
}
} // namespace

// Every path of the amp network passes the input's one-pole high-passes (450 Hz, 42.2 Hz) and 10432 Hz low-pass, the
// anti-alias Butterworth at 0.95 fs / (2 G) (5237 Hz), the 800 Hz tap band or the 100 Hz body band, and the output's
// 94.6 Hz high-pass and two 12 kHz Butterworths; its loops only darken further. So against the band at 1 kHz, the bands
// at 8 kHz and at 60 Hz of white noise through the amp lie at least as far down as those filters put them.
TEST (SpringAmp, IsBandLimitedByItsInputAntiAliasTapAndOutputFilters)
{
    const auto input = noise ((int)(4.0 * fs));
    auto amp = makeAmp();
    const auto out = spring::render (*amp, input).left;
    const auto measured = [&] (double hz)
    {
        const std::span<const float> settled (out.data() + (size_t)fs, out.size() - (size_t)fs);
        const double power = rms (spring::octaveBand (settled, hz, fs));
        return 20.0 * std::log10 (power);
    };

    const auto guaranteed = [] (double f)
    {
        const auto highPass = [f] (double corner) { return std::norm (1.0 - spring::onePoleLowPass (corner, f, fs)); };
        const double lowPass = std::norm (spring::onePoleLowPass (10432.0, f, fs));
        const double tap = std::max (std::norm (spring::onePoleLowPass (800.0, f, fs)),
                                     std::norm (spring::onePoleLowPass (100.0, f, fs)));
        return highPass (450.0) * highPass (42.2) * lowPass * butterworth4Power (0.95 * fs / 8.0, f) * tap *
               highPass (94.6) * std::pow (butterworth4Power (12000.0, f), 2.0);
    };
    const double reference = bandPower (1000.0, guaranteed);
    for (double hz : {60.0, 8000.0})
    {
        SCOPED_TRACE (hz);
        const double bound = 10.0 * std::log10 (bandPower (hz, guaranteed) / reference);
        EXPECT_LT (measured (hz) - measured (1000.0), bound + 1.0);
    }
}
