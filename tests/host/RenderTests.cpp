/*
 * Renders WAV files through the host with the fixture plug-in and compares them sample by sample
 * with what the settings should give. Most tests write an input into the scratch folder, run the
 * host and read the output back. Since the plug-in applies a plain gain, the expected output is
 * the input times a factor, and any other difference comes from the host's handling of files,
 * blocks, rates or settings. The exit code is checked before the output is read, so that a failed
 * run shows its own messages.
 */
#include "HostProcess.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace kestrune::test
{
namespace
{
    constexpr double inputRateHz = 44100;
    // 22067 samples are 66 blocks of 333 and a rest of 89, so a host that drops or pads the last
    // block is caught.
    constexpr int inputLength = 22050 + 17; // not a whole number of blocks
    constexpr float leftAmplitude = 0.25f;
    constexpr float rightAmplitude = 0.125f;

    /** Left 1 kHz, right 3 kHz, so that a swapped or dropped channel shows. */
    WavContent stereoInput()
    {
        return {{sine (1000, inputRateHz, inputLength, leftAmplitude),
                 sine (3000, inputRateHz, inputLength, rightAmplitude)},
                inputRateHz};
    }

    // Decibels of amplitude to a factor: -6 dB gives 10^(-0.3) = 0.501.
    double gainOf (double db)
    {
        return std::pow (10.0, db / 20);
    }

    /** The largest difference between the output and the input scaled by the gain, over both channels. */
    double largestDeviation (const WavContent& input, const WavContent& output, double gain)
    {
        // The input's sizes drive both loops, so the output needs at least as many channels and
        // samples.
        double largest = 0;
        for (size_t channel = 0; channel < input.channels.size(); ++channel)
            for (size_t i = 0; i < input.channels[channel].size(); ++i)
                largest =
                    std::max (largest, std::abs (output.channels[channel][i] - gain * input.channels[channel][i]));
        return largest;
    }

    class HostRender : public ::testing::Test
    {
    protected:
        // Must stay the first member: members are initialised in the order of their declaration,
        // and the paths below are made from it.
        ScratchFolder scratch;
        const juce::String bundle = fixtureBundle().getFullPathName();
        const juce::String in = scratch.path ("in.wav");
        const juce::String out = scratch.path ("out.wav");
    };
} // namespace

TEST_F (HostRender, TheOutputIsTheInputAtTheGainThatTheSettingsGive)
{
    struct Case
    {
        const char* what;
        juce::StringArray settings;
        double expectedDb;
    };
    // Each expected value differs from the default of 0 dB, but for the first case, so a setting
    // that is ignored shows. In the last case the order on the command line decides.
    const Case cases[] = {
        {"the default", {}, 0},
        {"a plain value by identifier", {"--set", "gain=-6"}, -6},
        {"a plain value with its unit and a plus sign", {"--set", "gain=+6 dB"}, 6},
        {"a normalised value (-60 + 0.75 x 72 dB)", {"--set-normalised", "gain=0.75"}, -6},
        {"a plain value by name", {"--set", "Gain=-12"}, -12},
        {"the later of two settings", {"--set", "gain=-20", "--set", "gain=-3"}, -3},
    };

    // One input serves all cases, and each run writes to the same output path.
    const auto input = stereoInput();
    writeWav (scratch.file ("in.wav"), input);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::StringArray arguments{bundle, "--render", in, out, "--block", "333"};
        arguments.addArray (c.settings);

        const auto run = runHost (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = readWavFile (scratch.file ("out.wav"));
        // The sizes are asserted because the comparison below indexes the output without a check
        // of its own.
        ASSERT_EQ (output.channels.size(), 2u);
        EXPECT_EQ (output.sampleRate, inputRateHz);
        ASSERT_EQ (output.channels[0].size(), static_cast<size_t> (inputLength));
        // A pure gain leaves every sample where it was: no block lost, repeated or shifted.
        EXPECT_LT (largestDeviation (input, output, gainOf (c.expectedDb)), 1.0e-5);
        // Measures the gain a second way, from the strength of the 1 kHz tone: at -6 dB 0.125 out
        // of 0.25 is 0.501.
        EXPECT_NEAR (amplitudeAt (output.channels[0], 1000, inputRateHz) / leftAmplitude, gainOf (c.expectedDb),
                     1.0e-3);
    }
}

TEST_F (HostRender, WithoutAnInputItRendersSecondsOfSilenceOrNoise)
{
    constexpr double rate = 32000;
    constexpr double seconds = 0.25;
    // The mean square of such noise is 0.5 x 0.5 / 3, so its RMS is 0.289.
    const auto uniformRms = 0.5 / std::sqrt (3.0); // of noise spread evenly over +-0.5

    struct Case
    {
        const char* what;
        juce::StringArray signal;
        double expectedRms;
    };
    const Case cases[] = {{"silence", {}, 0}, {"noise", {"--noise"}, uniformRms}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The length and rate are written out here as text and must match the two constants above;
        // together they give 8000 samples.
        juce::StringArray arguments{bundle, "--render", out, "--seconds", "0.25", "--rate", "32000"};
        arguments.addArray (c.signal);
        const auto run = runHost (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = readWavFile (scratch.file ("out.wav"));
        ASSERT_EQ (output.channels.size(), 2u);
        EXPECT_EQ (output.sampleRate, rate);
        ASSERT_EQ (output.channels[0].size(), static_cast<size_t> (seconds * rate));
        for (const auto& channel : output.channels)
        {
            // The tolerance is 0.0058 for both cases, as a share of an expected 0 would allow
            // nothing. Over 8000 random samples the RMS scatters by about 0.5 %, so 2 % leaves
            // room for chance.
            EXPECT_NEAR (rms (channel), c.expectedRms, 0.02 * uniformRms);
            EXPECT_LE (peak (channel), 0.5);
        }
    }
}

TEST_F (HostRender, SecondsCutAnInputShortOrRunOnInSilenceForATail)
{
    const auto input = stereoInput();
    writeWav (scratch.file ("in.wav"), input);

    // The input lasts about half a second. 0.25 s keeps 11025 of its 22067 samples; 1 s plays it
    // whole and adds 22033 samples of silence.
    for (const auto seconds : {0.25, 1.0})
    {
        SCOPED_TRACE (seconds);
        const auto run = runHost ({bundle, "--render", in, out, "--seconds", juce::String (seconds)});
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto output = readWavFile (scratch.file ("out.wav"));
        const auto length = static_cast<size_t> (seconds * inputRateHz);
        ASSERT_EQ (output.channels[0].size(), length);
        const auto played = std::min (length, input.channels[0].size());
        for (size_t channel = 0; channel < 2; ++channel)
        {
            const std::span<const float> rendered (output.channels[channel]);
            // Compared for exact equality: at the default gain of 0 dB and the input's own rate,
            // nothing may alter a sample.
            EXPECT_TRUE (std::equal (rendered.begin(), rendered.begin() + static_cast<std::ptrdiff_t> (played),
                                     input.channels[channel].begin()));
            // When the input is cut short, played equals the whole length and this part is empty.
            EXPECT_EQ (peak (rendered.subspan (played)), 0);
        }
    }
}

TEST_F (HostRender, AnInputAtAnotherRateIsResampledInTime)
{
    constexpr double renderRate = 48000;
    const auto input = stereoInput();
    writeWav (scratch.file ("in.wav"), input);

    const auto run = runHost ({bundle, "--render", in, out, "--rate", "48000"});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto output = readWavFile (scratch.file ("out.wav"));
    ASSERT_EQ (output.channels.size(), 2u);
    EXPECT_EQ (output.sampleRate, renderRate);
    // 22067 x 48000 / 44100 = 24018.5034, which rounds to 24019; cutting the fraction off would
    // give one sample less.
    EXPECT_EQ (output.channels[0].size(), static_cast<size_t> (std::lround (inputLength * renderRate / inputRateHz)));

    const std::span<const float> left (output.channels[0]);
    // Only the middle half is measured, since a resampling filter disturbs the tone near the start
    // and end of the file.
    const auto middle = left.subspan (left.size() / 4, left.size() / 2);
    EXPECT_NEAR (dominantFrequency (middle, renderRate), 1000, 1);
    EXPECT_NEAR (amplitudeAt (middle, 1000, renderRate), leftAmplitude, 0.002 * leftAmplitude);
    // The sine starts at the first sample in the output too: the resampler's own delay is taken out.
    // (Its first sample above 0.1 of 0.25 is the fourth at 48 kHz: sin (2 pi 1000 x 3 / 48000) = 0.38.)
    EXPECT_NEAR (firstAbove (left, 0.1f), 3, 1);
}

TEST_F (HostRender, APresetFileSetsTheParameter)
{
    const juce::String xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<PARAMETERS><PARAM id="gain" value="-12"/><PARAM id="beats" value="0"/></PARAMETERS>)";
    scratch.file ("preset.xml").replaceWithText (xml);
    juce::MemoryBlock chunk;
    // Wraps the same XML in the binary form in which JUCE plug-ins usually save their state, so
    // the host has to tell the two kinds of file apart.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), chunk);
    scratch.file ("preset.chunk").replaceWithData (chunk.getData(), chunk.getSize());

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        double expectedDb;
    };
    // In the last case --set stands before --preset and still wins: the preset is loaded first,
    // wherever it stands on the command line.
    const Case cases[] = {
        {"an XML file", {"--preset", scratch.path ("preset.xml")}, -12},
        {"a raw state chunk", {"--preset", scratch.path ("preset.chunk")}, -12},
        {"a setting after the preset", {"--set", "gain=-3", "--preset", scratch.path ("preset.xml")}, -3},
    };

    const auto input = stereoInput();
    writeWav (scratch.file ("in.wav"), input);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::StringArray arguments{bundle, "--render", in, out};
        arguments.addArray (c.arguments);
        const auto run = runHost (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_LT (largestDeviation (input, readWavFile (scratch.file ("out.wav")), gainOf (c.expectedDb)), 1.0e-5);
    }
}

TEST_F (HostRender, ListsEachParameterByItsIdentifierWithDefaultAndValue)
{
    // The preset changes the switch and --set the gain, so in both rows the value differs from the
    // default and mixed-up columns show.
    scratch.file ("preset.xml").replaceWithText (R"(<PARAMETERS><PARAM id="beats" value="1"/></PARAMETERS>)");

    const auto run =
        runHost ({bundle, "--list-parameters", "--preset", scratch.path ("preset.xml"), "--set", "gain=-6"});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The wrapper may add parameters of its own (bypass); the plug-in's two come first, as it declares them.
    const auto lines = juce::StringArray::fromLines (run.output.fromFirstOccurrenceOf ("id\tname", true, false));
    // The header and two parameters make three lines; more may follow.
    ASSERT_GE (lines.size(), 3) << run.output;
    EXPECT_EQ (lines[0], "id\tname\tdefault\tvalue");
    EXPECT_EQ (lines[1], "gain\tGain\t0.0 dB\t-6.0 dB");
    EXPECT_EQ (lines[2], "beats\tBeats\tOff\tOn");
}
} // namespace kestrune::test
