#include "tests/engines/reverb_spring/SpringTestSupport.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

using namespace kestrune::test;
using kestrune::test::spring::Settings;
using qel::fx::SpringReverb;

namespace
{
constexpr double fs = 44100.0;
constexpr double springMs[] = {38.6, 44.9, 51.7};

/** The tension's derived values as the engine documents them: length factor, step and dispersion coefficient. */
struct Tension
{
    double factor;
    int step;
    double coefficient;

    explicit Tension (double tension)
        : factor (std::exp2 ((1.0 - 2.0 * tension) / 2.0))
        , step ((int)std::lround (4.0 - 8.0 * tension))
        , coefficient (-0.62 - 0.32 * (tension - 0.5))
    {
    }

    /** Stage lengths of a dispersion chain at this tension: 0.64 .. 1.36 times 0.3 ms scaled by 2^(step / 8). */
    [[nodiscard]] std::vector<int> stageLengths() const
    {
        const double base = fs * 0.0003 * std::exp2 (step / 8.0);
        std::vector<int> lengths;
        for (int i = 0; i < 12; ++i)
            lengths.push_back (std::max (1, (int)((0.64 + 0.72 * i / 11.0) * base + 0.5)));
        return lengths;
    }
};

std::unique_ptr<SpringReverb> makeSpring (const Settings& settings)
{
    auto reverb = std::make_unique<SpringReverb>();
    spring::setUp (*reverb, settings);
    return reverb;
}
} // namespace

// Each spring loses 60 dB over 0.91 times the decay setting through its loop gain, and a little more per trip in its
// loop filters; a trip at a frequency takes the loop's delay less its chain plus the chain's delay there. A band of the
// tail decays between the fastest and the slowest spring over the band.
TEST (SpringReverb, DecayTimeFollowsTheDecaySettingTheLoopFiltersAndTheChirp)
{
    constexpr double centreHz = 1500.0;
    const Tension middle (0.5);
    for (float decay : {0.5f, 1.8f, 5.0f})
    {
        SCOPED_TRACE (decay);
        auto reverb = makeSpring ({.stereo = false, .decay = decay});
        const auto ir = spring::render (*reverb, impulse ((int)(fs * (1.0 + 1.5 * decay)))).left;
        const double measured = decayTimeRt60 (spring::octaveBand (ir, centreHz, fs), fs);

        double fastest = 1e9, slowest = 0;
        for (double octaves : {-0.5, -0.25, 0.0, 0.25, 0.5})
        {
            const double hz = centreHz * std::exp2 (octaves);
            // At tension 0.5 the loop's 5760 Hz low-pass is blended 0.26 / 0.74 with the direct signal, and 0.09 of
            // the lows below 198 Hz are kept.
            const auto lowPass = [hz] (double corner) { return spring::onePoleLowPass (corner, hz, fs); };
            const double filterDb = toDb (std::abs ((0.26 * lowPass (5760.0) + 0.74) * (1.0 - 0.91 * lowPass (198.0))));

            double chainTotal = 0, chainDelay = 0;
            for (int length : middle.stageLengths())
            {
                chainTotal += length;
                chainDelay += spring::allpassGroupDelay (length, middle.coefficient, hz, fs);
            }

            for (double ms : springMs)
            {
                const double loopSeconds = ms * 0.001;
                const double tripSeconds = loopSeconds + (chainDelay - chainTotal) / fs;
                const double dbPerTrip = -60.0 * loopSeconds / (0.91 * decay) + filterDb;
                const double rt60 = -60.0 * tripSeconds / dbPerTrip;
                fastest = std::min (fastest, rt60);
                slowest = std::max (slowest, rt60);
            }
        }
        EXPECT_GE (measured, 0.97 * fastest);
        EXPECT_LE (measured, 1.03 * slowest);
    }
}

// The first echo of the shortest spring arrives after its loop delay less the dispersion chain it contains, plus the
// chain's delay at the band measured; tension scales the springs by 2^(0.5 - tension) and steps the chains.
TEST (SpringReverb, TensionSetsTheSpringLengths)
{
    constexpr double centreHz = 500.0;
    const auto firstPeak = [] (const std::vector<float>& x)
    {
        const auto env = spring::envelope (spring::octaveBand (x, centreHz, fs), 5); // 0.11 ms windows
        const float top = *std::max_element (env.begin(), env.end());
        size_t i = 0;
        while (env[i] < 0.3f * top)
            ++i;
        while (i + 1 < env.size() && env[i + 1] > env[i])
            ++i;
        return (i + 0.5) * 5.0 / fs;
    };
    const double filterOnly = firstPeak (impulse (8192)); // the measuring band's own delay

    for (float tension : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        SCOPED_TRACE (tension);
        const Tension t (tension);
        double chainTotal = 0, chainDelay = 0;
        for (int length : t.stageLengths())
        {
            chainTotal += length;
            chainDelay += spring::allpassGroupDelay (length, t.coefficient, centreHz, fs);
        }
        const double expected = (springMs[0] * 0.001 * fs * t.factor - chainTotal + chainDelay) / fs;

        auto reverb = makeSpring ({.stereo = false, .tension = tension});
        const double measured = firstPeak (spring::render (*reverb, impulse ((int)(0.045 * fs * t.factor))).left);
        EXPECT_NEAR (measured - filterOnly, expected, 0.0008); // the loop and output filters' own delays
    }
}

// The cuts act on the output of both networks and nothing else: the responses with and without a cut differ by the
// cut's one-pole alone. Asked-for corners beyond the ranges are clamped to 20..800 Hz and 1000..20000 Hz.
TEST (SpringReverb, LowAndHighCutsShapeTheOutputOfBothNetworks)
{
    struct Case
    {
        bool amp;
        float lowCut, highCut;       // asked for
        double actsAs;               // the corner that takes effect
        bool highPass;               // the low cut
        std::vector<double> checkHz; // where the network has energy
    };
    const Case cases[] = {
        {false, 20, 1500, 1500, false, {500, 1500, 4000}}, {false, 400, 20000, 400, true, {150, 400, 1500}},
        {false, 20, 200, 1000, false, {300, 1000, 3000}},  {false, 5000, 20000, 800, true, {300, 800, 2500}},
        {true, 20, 1000, 1000, false, {400, 1000, 3000}},  {true, 800, 20000, 800, true, {300, 800, 2000}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.amp ? "amp" : "clean") << " low " << c.lowCut << " high " << c.highCut);
        const auto input = impulse ((int)(fs * 5.0));
        auto open = makeSpring ({.amp = c.amp, .decay = 0.4f});
        auto cut = makeSpring ({.amp = c.amp, .decay = 0.4f, .lowCut = c.lowCut, .highCut = c.highCut});
        const auto reference = spring::render (*open, input).left;
        const auto shaped = spring::render (*cut, input).left;

        for (double hz : c.checkHz)
        {
            const auto cutAt = spring::onePoleLowPass (c.actsAs, hz, fs);
            const double expected =
                c.highPass ? toDb (std::abs (1.0 - cutAt) / std::abs (1.0 - spring::onePoleLowPass (20, hz, fs)))
                           : toDb (std::abs (cutAt) / std::abs (spring::onePoleLowPass (20000, hz, fs)));
            EXPECT_NEAR (responseDbAt (shaped, hz, fs) - responseDbAt (reference, hz, fs), expected, 0.05) << hz;
        }
    }
}

namespace
{
/** The worst second difference relative to the level around it: a kink or a jump in a smooth tone stands out from the
    tone's own curvature, whatever the level that the tank gives the tone. */
double worstJump (const std::vector<float>& x, size_t begin, size_t end)
{
    constexpr size_t around = 220; // samples either side, 5 ms
    double worst = 0;
    for (size_t i = begin; i < end; ++i)
    {
        double sum = 0;
        for (size_t k = i - around; k < i + around; ++k)
            sum += (double)x[k] * x[k];
        const double level = std::sqrt (sum / (2 * around));
        worst = std::max (worst, std::abs (x[i] - 2.0 * x[i - 1] + x[i - 2]) / level);
    }
    return worst;
}

/** A tone through the engine with the tension moved from one value to another over sweepSeconds (0: at once) after
    1.5 s; the worst jump over the 0.5 s after the move begins. */
double jumpAtTensionChange (bool amp, float from, float to, double sweepSeconds)
{
    auto reverb = makeSpring ({.amp = amp, .tension = from});
    const auto input = sine (amp ? 700.0 : 200.0, fs, (int)(fs * 2.6), 0.5f);
    std::vector<float> left (input.size()), right (input.size());
    const size_t change = 129 * 512; // 1.5 s, on a block boundary
    for (size_t start = 0; start < input.size(); start += 128)
    {
        if (start >= change)
        {
            const double progress =
                sweepSeconds > 0 ? std::min (1.0, (double)(start - change) / (sweepSeconds * fs)) : 1.0;
            reverb->setTension (from + (to - from) * (float)progress);
        }
        const int n = (int)std::min<size_t> (128, input.size() - start);
        reverb->process (input.data() + start, left.data() + start, right.data() + start, n);
    }
    return worstJump (left, change, change + (size_t)(0.5 * fs));
}
} // namespace

// A tension change glides the delays, and changes the loop gains and the dispersion coefficient at once; when it also
// moves the chains to another step (clean) or the chirp to another stride (amp), the new ones warm up unheard and are
// crossfaded in, which must add no jump to those of a change that moves no chain.
TEST (SpringReverb, ChainAndStrideChangesFadeInWithoutClicks)
{
    struct Case
    {
        const char* name;
        bool amp;
        float from, to, fadingTo; // to: the same step or stride; fadingTo: a change of the same size to a new one
        double sweepSeconds;
    };
    const Case cases[] = {
        {"clean, one step", false, 0.47f, 0.51f, 0.43f, 0.0},
        {"clean, swept over three steps", false, 0.47f, 0.51f, 0.15f, 0.4},
        {"amp, one stride", true, 0.54f, 0.56f, 0.58f, 0.0},
        {"amp, swept to the highest stride", true, 0.54f, 0.56f, 0.0f, 0.4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double withoutFade = jumpAtTensionChange (c.amp, c.from, c.to, 0.0);
        const double withFade = jumpAtTensionChange (c.amp, c.from, c.fadingTo, c.sweepSeconds);
        EXPECT_LE (withFade, 1.5 * withoutFade);
    }
}

// Switching the amp fades the running network out linearly over 10 ms, then starts the other from a cleared state.
TEST (SpringReverb, SwitchingTheAmpFadesOutThenStartsTheOtherNetworkFromSilence)
{
    const int fadeLength = (int)(0.01 * fs);
    for (bool toAmp : {true, false})
    {
        SCOPED_TRACE (toAmp ? "to the amp" : "to the clean network");
        const auto input = noise ((int)fs);
        const size_t switchAt = 128 * 100;

        auto switched = makeSpring ({.amp = ! toAmp});
        auto staying = makeSpring ({.amp = ! toAmp});
        auto fresh = makeSpring ({.amp = toAmp});
        const std::span<const float> before (input.data(), switchAt),
            after (input.data() + switchAt, input.size() - switchAt);
        spring::render (*switched, before);
        spring::render (*staying, before);
        switched->setAmp (toAmp);
        EXPECT_EQ (switched->getAmp(), toAmp); // at once, for the module's dry and wet laws

        // The fade takes a block of its own, so that the restarted network runs in the same blocks as a fresh one.
        const auto faded = spring::render (*switched, after.first ((size_t)fadeLength), fadeLength);
        const auto restartedSwitched = spring::render (*switched, after.subspan ((size_t)fadeLength));
        const auto reference = spring::render (*staying, after.first ((size_t)fadeLength), fadeLength);
        const auto restartedFresh = spring::render (*fresh, after.subspan ((size_t)fadeLength));

        const float level = (float)peak (reference.left);
        for (int i = 0; i < fadeLength; ++i)
        {
            const float gain = (float)(fadeLength - 1 - i) / (float)fadeLength;
            ASSERT_NEAR (faded.left[(size_t)i], reference.left[(size_t)i] * gain, 1e-6f * level) << i;
            ASSERT_NEAR (faded.right[(size_t)i], reference.right[(size_t)i] * gain, 1e-6f * level) << i;
        }
        EXPECT_EQ (restartedSwitched.left, restartedFresh.left);
        EXPECT_EQ (restartedSwitched.right, restartedFresh.right);
    }
}

// Stereo runs a second network of springs 3.1 % longer and cross-feeds the two at 0.52 (normalised); with stereo off
// both outputs carry the first network alone, which the stereo outputs give back once the cross-feed is undone.
TEST (SpringReverb, StereoCrossFeedsTwoNetworksAndMonoRunsTheFirst)
{
    auto input = noise ((int)(0.3 * fs));
    input.resize ((size_t)(1.2 * fs), 0.0f);
    auto stereo = makeSpring ({});
    auto mono = makeSpring ({.stereo = false});
    const auto wide = spring::render (*stereo, input);
    const auto narrow = spring::render (*mono, input);

    EXPECT_EQ (narrow.left, narrow.right);

    const double k = 1.0 / std::sqrt (1.0 + 0.52 * 0.52);
    const float level = (float)peak (narrow.left);
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double firstNetwork = (wide.left[i] - 0.52 * wide.right[i]) / (k * (1.0 - 0.52 * 0.52));
        ASSERT_NEAR (firstNetwork, narrow.left[i], 2e-5 * level) << i;
    }

    // The two sides differ, at about the same level.
    const std::span<const float> tailLeft (wide.left.data() + (size_t)(0.4 * fs), (size_t)(0.6 * fs));
    const std::span<const float> tailRight (wide.right.data() + (size_t)(0.4 * fs), (size_t)(0.6 * fs));
    double product = 0;
    for (size_t i = 0; i < tailLeft.size(); ++i)
        product += (double)tailLeft[i] * tailRight[i];
    const double correlation = product / (rms (tailLeft) * rms (tailRight) * (double)tailLeft.size());
    EXPECT_LT (correlation, 0.97);
    EXPECT_NEAR (toDb (rms (tailLeft) / rms (tailRight)), 0.0, 1.5);
}

// In silence the input stages rest once a step no longer moves them, and that is looked at call by call (the amp's
// every run of a call), so that different cuts enter and leave the rest at different samples: noise, two seconds of
// silence and noise again must come out the same to the bit however the blocks fall, and for the amp also when the
// tension moves while its input side rests (at a cut that all the renders share). The clean springs bend their
// modulation in straight lines over runs of up to 64 samples from the start of each call, so their cuts are multiples
// of 64, and their glides to a new tension follow the runs; the amp's tank renders alike for any cuts.
TEST (SpringReverb, SilenceRendersTheSameWhereverTheBlocksFall)
{
    constexpr double rate = 48000.0;
    constexpr int changeAt = 72000;            // a second into the silence
    const juce::ScopedNoDenormals noDenormals; // as the products run their engines
    auto input = noise (24000, 0.5f, 1);
    input.resize (input.size() + 96000, 0.0f);
    const auto again = noise (24000, 0.5f, 2);
    input.insert (input.end(), again.begin(), again.end());
    const auto n = static_cast<int> (input.size());

    const auto render = [&] (bool amp, const std::vector<int>& cuts)
    {
        SpringReverb reverb;
        reverb.setAmp (amp);
        reverb.setDecay (2.5f);
        reverb.setLowCut (60.0f);
        reverb.setHighCut (6000.0f);
        reverb.prepare (rate);
        std::vector<float> out (2 * input.size());
        float* const outLeft = out.data();
        float* const outRight = out.data() + input.size();
        for (int start = 0, k = 0; start < n; ++k)
        {
            if (start == changeAt && amp)
                reverb.setTension (0.8f); // a new dispersion, and a fade to another stride
            const int end = start < changeAt ? changeAt : n;
            const int m = std::min (cuts[static_cast<size_t> (k) % cuts.size()], end - start);
            const auto s = static_cast<size_t> (start);
            reverb.process (input.data() + s, outLeft + s, outRight + s, m);
            start += m;
        }
        return out;
    };

    const std::vector<std::vector<int>> cleanCuts{{64}, {64, 192, 128, 320, 64, 512}};
    const std::vector<std::vector<int>> ampCuts{{37}, {128, 1, 64, 200, 7, 511, 33, 2}};
    for (bool amp : {false, true})
    {
        const auto inBlocksOf128 = render (amp, {128});
        // The tank still sounds while the input stages rest.
        EXPECT_GT (rms (std::span<const float> (inBlocksOf128).subspan (72000, 48000)), 1e-5) << amp;
        for (const auto& cuts : amp ? ampCuts : cleanCuts)
        {
            const auto cutOtherwise = render (amp, cuts);
            const auto differing = std::mismatch (inBlocksOf128.begin(), inBlocksOf128.end(), cutOtherwise.begin());
            EXPECT_EQ (differing.first, inBlocksOf128.end())
                << (amp ? "amp" : "clean") << ", blocks of " << cuts.front() << (cuts.size() > 1 ? " and more" : "")
                << ": first differs at " << (differing.first - inBlocksOf128.begin());
        }
    }
}
