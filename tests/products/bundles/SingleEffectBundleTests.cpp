/*
 * Starts the plug-in host as a separate process for each product bundle and judges it by its exit
 * code and by what it leaves: a rendered WAV file or a printed parameter listing. Input and state
 * files are written to a scratch folder first, and the exit code is checked before any result is
 * read.
 */
#include "tests/host/HostProcess.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace kestrune::test
{
namespace
{
    const char* const bundles[] = {KESTRUNE_MODULATION_BUNDLE, KESTRUNE_GLITCHEN_BUNDLE, KESTRUNE_REVERB_BUNDLE};

    class SingleEffectBundle : public ::testing::TestWithParam<const char*>
    {
    protected:
        TestHome home; // the plug-in's preset folders go here, and the host finds no settings of the machine
        ScratchFolder scratch;
        // Can be read in a member initialiser because GoogleTest sets the parameter before
        // constructing the fixture.
        const juce::String bundle = GetParam();
    };

    /** The value column of one parameter in the host's listing, or the empty text. */
    juce::String listedValue (const juce::String& listing, const juce::String& id)
    {
        // The tab after the id demands a whole match, so "mix" does not find a row whose id merely
        // begins with it. The value is the fourth tab-separated field, index 3.
        for (const auto& line : juce::StringArray::fromLines (listing))
            if (line.startsWith (id + "\t"))
                return juce::StringArray::fromTokens (line, "\t", "")[3];
        return {};
    }
} // namespace

TEST_P (SingleEffectBundle, RendersAPluckedPhraseToFiniteSound)
{
    constexpr double rate = 48000.0;
    const auto phrase = pluckedPhrase (rate, 2.0);
    writeWav (scratch.file ("in.wav"), {{phrase, phrase}, rate});

    const auto run =
        runHost ({bundle, "--render", scratch.path ("in.wav"), scratch.path ("out.wav"), "--block", "480"});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto output = readWavFile (scratch.file ("out.wav"));
    // Without this, a file with no channels would skip the loop and pass.
    ASSERT_EQ (output.channels.size(), 2u);
    for (const auto& channel : output.channels)
    {
        EXPECT_EQ (channel.size(), phrase.size());
        EXPECT_TRUE (allFinite (channel));
        // Silence is finite too, so the level must also stay within 20 dB of the input's.
        EXPECT_GT (rms (channel), 0.1 * rms (phrase));
    }
}

TEST_P (SingleEffectBundle, RestoresAStateDocument)
{
    // The unknown id must not stop the two known values from loading, and "on", which has no row
    // here, must still read On.
    scratch.file ("state.xml")
        .replaceWithText (R"(<PARAMETERS stateVersion="1"><PARAM id="mix" value="63"/><PARAM id="level" value="-2.5"/>)"
                          R"(<PARAM id="nobody.knows" value="7"/></PARAMETERS>)");
    const auto run = runHost ({bundle, "--preset", scratch.path ("state.xml"), "--list-parameters"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (listedValue (run.output, "mix"), "63 %") << run.output;
    EXPECT_EQ (listedValue (run.output, "level"), "-2.5 dB") << run.output;
    EXPECT_EQ (listedValue (run.output, "on"), "On") << run.output;
}

// GoogleTest accepts only letters, digits and underscores in these names, so the spaces go: "A
// B.vst3" gives "AB".
INSTANTIATE_TEST_SUITE_P (
    Products, SingleEffectBundle, ::testing::ValuesIn (bundles),
    [] (const auto& product)
    { return juce::File (product.param).getFileNameWithoutExtension().removeCharacters (" ").toStdString(); });
} // namespace kestrune::test
