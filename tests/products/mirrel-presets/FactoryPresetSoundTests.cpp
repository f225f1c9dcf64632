// Kestrune Mirrel's factory presets as a listener hears them: a few of them, played through the built bundle in
// the small host, must do what their names promise.
#include "tests/host/HostProcess.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <vector>

namespace kestrune::test
{
namespace
{
    constexpr double rate = 48000.0;

    juce::File presetFile (const juce::String& name)
    {
        return juce::File (KESTRUNE_MIRREL_PRESETS).getChildFile (name + ".xml");
    }

    int seconds (double s)
    {
        return static_cast<int> (std::lround (s * rate));
    }

    std::span<const float> between (const std::vector<float>& x, double from, double to)
    {
        return std::span<const float> (x).subspan (static_cast<size_t> (seconds (from)),
                                                   static_cast<size_t> (seconds (to) - seconds (from)));
    }

    /** The strongest component within a semitone of a frequency. A stream of grains transposes by starting each
        grain afresh, at a phase of its own, so its energy lies on lines spaced by the grain rate about the
        transposed frequency rather than on that frequency itself. */
    double strongestNearDb (std::span<const float> x, double hz)
    {
        const double semitone = std::pow (2.0, 1.0 / 12.0);
        double strongest = 0;
        for (double f = hz / semitone; f <= hz * semitone; f += 0.5)
            strongest = std::max (strongest, amplitudeAt (x, f, rate));
        return toDb (strongest);
    }

    /** How bright 50 ms frames of a signal are: the energy of its first difference (which rises 6 dB per octave)
        against its own, in dB, one value a frame. */
    std::vector<double> brightnessDb (std::span<const float> x)
    {
        const auto frame = static_cast<size_t> (seconds (0.05));
        std::vector<double> frames;
        for (size_t start = 1; start + frame <= x.size(); start += frame)
        {
            double energy = 0, difference = 0;
            for (size_t i = start; i < start + frame; ++i)
            {
                energy += static_cast<double> (x[i]) * x[i];
                difference += std::pow (static_cast<double> (x[i]) - x[i - 1], 2.0);
            }
            frames.push_back (10.0 * std::log10 (difference / std::max (energy, 1.0e-30)));
        }
        return frames;
    }

    class MirrelFactoryPreset : public ::testing::Test
    {
    protected:
        TestHome home;
        ScratchFolder scratch;

        /** Plays a mono signal, as two equal channels, through a factory preset at 120 BPM; returns the left
            output channel. */
        std::vector<float> render (const juce::String& preset, const std::vector<float>& input,
                                   const juce::StringArray& settings = {})
        {
            writeWav (scratch.file ("in.wav"), {{input, input}, rate});
            juce::StringArray arguments{KESTRUNE_MIRREL_BUNDLE, "--preset", presetFile (preset).getFullPathName(),
                                        "--tempo", "120"};
            for (const auto& setting : settings)
                arguments.addArray ({"--set", setting});
            arguments.addArray ({"--render", scratch.path ("in.wav"), scratch.path ("out.wav")});
            const auto run = runHost (arguments);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            auto output = readWavFile (scratch.file ("out.wav")).channels;
            EXPECT_EQ (output.size(), 2u);
            output.resize (2, std::vector<float> (input.size()));
            return output[0];
        }
    };
} // namespace

// The presets named for octaves play grains an octave (or two) away from a held A at 220 Hz, a pure tone: near the
// transposed frequency the output comes within 25 dB of the tone itself, and at least 15 dB above the same preset
// with its grains held at unison and its LFO off (which leaves whatever its drive or sample-and-hold adds there).
TEST_F (MirrelFactoryPreset, OctavePresetsPlayTheirOctaves)
{
    struct Case
    {
        const char* preset;
        std::vector<double> ratios;
    };
    const Case cases[] = {{"Experimental - Shattered Octaves", {0.5, 2.0}},
                          {"Lo-Fi - Bit Octaves", {0.5, 2.0}},
                          {"Experimental - Sub Rumble Drone", {0.5, 0.25}},
                          {"Harmonic - Shimmering", {2.0, 4.0}}};

    const auto tone = sine (220.0, rate, seconds (4.0), 0.25f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        const auto out = render (c.preset, tone);
        const auto unison = render (c.preset, tone, {"plow=0", "phigh=0", "puni=100", "lfoon=0"});
        const auto held = between (out, 1.5, 3.5);
        const double original = toDb (amplitudeAt (held, 220.0, rate));
        for (const double ratio : c.ratios)
        {
            SCOPED_TRACE (ratio);
            const double shifted = strongestNearDb (held, 220.0 * ratio);
            EXPECT_GT (shifted, original - 25.0);
            EXPECT_GT (shifted, strongestNearDb (between (unison, 1.5, 3.5), 220.0 * ratio) + 15.0);
        }
    }
}

// A frozen preset goes on playing the loop it caught after the input has stopped: eight seconds after the last
// pluck, long after the reverb (5.5 s of decay) has faded, the loop still sounds within 20 dB of the level it had
// while the phrase played, and the same preset without freeze has fallen silent (60 dB below).
TEST_F (MirrelFactoryPreset, FrozenPresetsKeepSoundingAfterTheInputStops)
{
    auto phrase = pluckedPhrase (rate, 4.0);
    phrase.resize (static_cast<size_t> (seconds (14.0)));

    for (const char* preset : {"Experimental - Time Crystal", "Rhythmic - Backspin Loop"})
    {
        SCOPED_TRACE (preset);
        const auto frozen = render (preset, phrase);
        const auto released = render (preset, phrase, {"freeze=0"});

        const double playing = toDb (rms (between (frozen, 1.0, 4.0)));
        const double afterwards = toDb (rms (between (frozen, 12.0, 14.0)));
        EXPECT_GT (afterwards, playing - 20.0);
        EXPECT_LT (toDb (rms (between (released, 12.0, 14.0))), playing - 60.0);
    }
}
// "Filter Sweep" routes its LFO, a triangle over one bar, to the grains' filter at full depth: on noise, the
// grains (alone, dry off) sweep from dark to open and back each bar, brightest at the middle of the bar (1 s into
// each 2 s bar at 120 BPM), while with the LFO off they stay as they are.
TEST_F (MirrelFactoryPreset, FilterSweepOpensTheFilterEachBar)
{
    const auto input = noise (seconds (6.0), 0.35f);
    const auto swept = brightnessDb (between (render ("Rhythmic - Filter Sweep", input, {"dry=0"}), 2.0, 6.0));
    const auto steady =
        brightnessDb (between (render ("Rhythmic - Filter Sweep", input, {"dry=0", "lfoon=0"}), 2.0, 6.0));

    const auto [darkest, brightest] = std::minmax_element (swept.begin(), swept.end());
    EXPECT_GT (*brightest - *darkest, 20.0);
    const auto [steadyLow, steadyHigh] = std::minmax_element (steady.begin(), steady.end());
    EXPECT_LT (*steadyHigh - *steadyLow, 6.0);

    // Frames are 50 ms: the brightest of each bar lies within three frames of its middle (3 s and 5 s).
    const auto half = swept.begin() + static_cast<long> (swept.size() / 2);
    for (const auto& [from, to, middle] : {std::tuple{swept.begin(), half, 3.0}, std::tuple{half, swept.end(), 5.0}})
    {
        const double at = 2.0 + 0.05 * (static_cast<double> (std::max_element (from, to) - swept.begin()) + 0.5);
        EXPECT_NEAR (at, middle, 0.15);
    }
}
} // namespace kestrune::test
