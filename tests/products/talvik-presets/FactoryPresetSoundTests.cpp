// Kestrune Talvik's factory presets as a listener hears them: a few of them, played through the built bundle in
// the small host, must do what their names promise.
#include "tests/host/HostProcess.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrune::test
{
namespace
{
    constexpr double rate = 48000.0;

    juce::File presetFile (const juce::String& name)
    {
        return juce::File (KESTRUNE_TALVIK_PRESETS).getChildFile (name + ".xml");
    }

    class TalvikFactoryPreset : public ::testing::Test
    {
    protected:
        TestHome home;
        ScratchFolder scratch;

        /** Plays a mono signal, as two equal channels, through a factory preset; returns the output channels. */
        std::vector<std::vector<float>> render (const juce::String& preset, const std::vector<float>& input,
                                                double tempo = 120, const juce::StringArray& settings = {})
        {
            writeWav (scratch.file ("in.wav"), {{input, input}, rate});
            juce::StringArray arguments{KESTRUNE_TALVIK_BUNDLE, "--preset", presetFile (preset).getFullPathName(),
                                        "--tempo", juce::String (tempo)};
            for (const auto& setting : settings)
                arguments.addArray ({"--set", setting});
            arguments.addArray ({"--render", scratch.path ("in.wav"), scratch.path ("out.wav")});
            const auto run = runHost (arguments);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            auto output = readWavFile (scratch.file ("out.wav")).channels;
            EXPECT_EQ (output.size(), 2u);
            output.resize (2, std::vector<float> (input.size()));
            return output;
        }
    };

    int seconds (double s)
    {
        return static_cast<int> (std::lround (s * rate));
    }

    /** Index of the largest magnitude between two times. */
    int loudestBetween (const std::vector<float>& x, double from, double to)
    {
        const auto first = x.begin() + seconds (from);
        const auto last = x.begin() + std::min<int> (seconds (to), static_cast<int> (x.size()));
        return static_cast<int> (
            std::max_element (first, last, [] (float a, float b) { return std::abs (a) < std::abs (b); }) - x.begin());
    }

    std::span<const float> between (const std::vector<float>& x, double from, double to)
    {
        return std::span<const float> (x).subspan (static_cast<size_t> (seconds (from)),
                                                   static_cast<size_t> (seconds (to) - seconds (from)));
    }

    /** How strongly the level (5 ms frames, in dB, its straight decay removed) swings at a rate: the
        amplitude in dB of that component of the level curve. */
    double levelSwingDb (std::span<const float> x, double hz)
    {
        const int frame = seconds (0.005);
        std::vector<double> level;
        for (size_t i = 0; i + static_cast<size_t> (frame) <= x.size(); i += static_cast<size_t> (frame))
            level.push_back (toDb (rms (x.subspan (i, static_cast<size_t> (frame))) + 1.0e-9));

        // Least-squares line through the curve: the reverb's decay, which is not the swing being measured.
        const auto n = static_cast<double> (level.size());
        double sumT = 0, sumL = 0, sumTT = 0, sumTL = 0;
        for (size_t i = 0; i < level.size(); ++i)
        {
            const auto t = static_cast<double> (i);
            sumT += t, sumL += level[i], sumTT += t * t, sumTL += t * level[i];
        }
        const double slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT);
        const double offset = (sumL - slope * sumT) / n;

        const double framesPerSecond = rate / frame;
        double re = 0, im = 0;
        for (size_t i = 0; i < level.size(); ++i)
        {
            const auto t = static_cast<double> (i);
            const double swing = level[i] - (offset + slope * t);
            re += swing * std::cos (2.0 * std::numbers::pi * hz * t / framesPerSecond);
            im += swing * std::sin (2.0 * std::numbers::pi * hz * t / framesPerSecond);
        }
        return 2.0 * std::hypot (re, im) / n;
    }
} // namespace

// A dotted eighth is 0.75 beats: 375 ms at 120 BPM, 500 ms at 90. The first echo of a click comes one dotted
// eighth after it. The repeats circle in the delay line alone, without the fixed 3.4 ms of the wear and flutter
// stages that colour what is heard, so each later repeat follows the one before a little sooner: within 4 ms.
TEST_F (TalvikFactoryPreset, DottedEighthsEchoesAtDottedEighthsOfTheTempo)
{
    for (const double tempo : {120.0, 90.0})
    {
        SCOPED_TRACE (tempo);
        const double spacing = 0.75 * 60.0 / tempo;
        const auto out = render ("Rhythmic - Dotted Eighths", impulse (seconds (2.5), seconds (0.1), 0.5f), tempo);

        int previous = loudestBetween (out[0], 0.0, 0.2); // the click itself
        for (int echo = 1; echo <= 3; ++echo)
        {
            const double expected = previous / rate + spacing;
            const int found = loudestBetween (out[0], expected - 0.4 * spacing, expected + 0.4 * spacing);
            EXPECT_NEAR (found / rate, expected, echo == 1 ? 0.0005 : 0.004) << "echo " << echo;
            EXPECT_LT (std::abs (out[0][static_cast<size_t> (found)]),
                       std::abs (out[0][static_cast<size_t> (previous)]))
                << "echo " << echo; // each repeat quieter than the one before
            previous = found;
        }
    }
}

// The amp's spring tank is mono (both sides carry one signal), the clean tank is stereo; both ring on after the
// sound has stopped.
TEST_F (TalvikFactoryPreset, SurfSpringRingsInTheAmpTankAndTheCleanSpringInStereo)
{
    auto burst = noise (seconds (0.05), 0.5f);
    burst.resize (static_cast<size_t> (seconds (2.0)));
    const auto surf = render ("Vintage - Surf Spring", burst);
    const auto clean = render ("Spring Reverb", burst);

    const double burstDb = toDb (rms (between (burst, 0.0, 0.05)));
    for (const auto* out : {&surf, &clean})
        EXPECT_GT (toDb (rms (between ((*out)[0], 0.3, 1.3))), burstDb - 50.0) << "a tail after the burst";

    std::vector<float> side (surf[0].size());
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = surf[0][i] - surf[1][i];
    EXPECT_LT (peak (side), 1.0e-6);

    for (size_t i = 0; i < side.size(); ++i)
        side[i] = clean[0][i] - clean[1][i];
    EXPECT_GT (toDb (rms (between (side, 0.3, 1.3))) - toDb (rms (between (clean[0], 0.3, 1.3))), -20.0);
}

// The pitch presets add their interval to a held A (220 Hz), a pure tone: the shifted one comes within 10 dB of
// the original.
TEST_F (TalvikFactoryPreset, PitchPresetsAddTheirInterval)
{
    struct Case
    {
        const char* preset;
        double ratio;
    };
    const Case cases[] = {{"Ambient - Octave Up Sparkle", 2.0},
                          {"Studio - Octave Down", 0.5},
                          {"Studio - Fifth Strings", 1.4983070768766815}}; // 2^(7/12)

    const auto tone = sine (220.0, rate, seconds (2.0), 0.25f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto out = render (c.preset, tone);
        const auto held = between (out[0], 0.5, 1.5);
        const double original = toDb (amplitudeAt (held, 220.0, rate));
        const double shifted = toDb (amplitudeAt (held, 220.0 * c.ratio, rate));
        EXPECT_GT (shifted, original - 10.0);
    }
}

// With the reverb before the tremolo, the reverb's tail pulses in eighths (4 per second at 120 BPM); in the
// default order, tremolo before reverb, the tail smears the pulse away.
TEST_F (TalvikFactoryPreset, TremoloTailsPulsesTheReverbTail)
{
    const auto click = impulse (seconds (3.0), seconds (0.05), 0.5f);
    const auto tails = render ("Experimental - Tremolo Tails", click);
    const auto smeared = render ("Experimental - Tremolo Tails", click, 120, {"chain.order=Gln-Mod-Dly-Rev"});

    const double pulse = levelSwingDb (between (tails[0], 0.5, 2.5), 4.0);
    EXPECT_GT (pulse, 3.0);
    EXPECT_GT (pulse, 3.0 * levelSwingDb (between (tails[0], 0.5, 2.5), 3.0));
    EXPECT_GT (pulse, 3.0 * levelSwingDb (between (smeared[0], 0.5, 2.5), 4.0));
}
} // namespace kestrune::test
