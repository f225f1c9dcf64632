/*
 * Checks how settings are cleaned, stored and loaded again, first on the profile sanitiser alone,
 * then through the page's native calls, and last through the settings file. Profiles travel as
 * JSON text and come back normalised, so the expectations compare whole strings. In the file tests
 * a parameter change reaches the disk when the processor ticks, which is why a tick precedes each
 * look at the file that should or should not have changed.
 */
#include "ProcessorRig.h"
#include "plugins/kestrune-pasquin/editor/PasquinNatives.h"
#include "plugins/kestrune-pasquin/settings/SynthProfiles.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"

#include <gtest/gtest.h>

namespace pasquin_test
{
namespace
{
    // Goes from text through the sanitiser and back to text, so that one string comparison covers
    // a cleaned profile as well as a refused one, which reads "null".
    juce::String clean (const juce::String& json)
    {
        return toSingleLineJson (sanitiseSynthProfile (juce::JSON::parse (json)));
    }

    // The index makes each name its own. That matters because saving drops a repeated name, and
    // equal names would collapse the list before its limit on the count could show.
    juce::String profiles (int count, const juce::String& name = "Synth ")
    {
        juce::StringArray list;
        for (int i = 0; i < count; ++i)
            list.add (R"({"name": ")" + name + juce::String (i) + R"(", "targets": [[74, "Cutoff"]]})");
        return "[" + list.joinIntoString (", ") + "]";
    }
} // namespace

TEST (PasquinSettings, CleansProfilesWhileReadingThem)
{
    // Blanks go before the cut: cutting these 47 characters to 40 first would keep both blanks and
    // leave only 38 letters.
    const auto longName = juce::String ("  ") + juce::String::repeatedString ("n", 45);
    EXPECT_EQ (sanitiseSynthProfile (juce::JSON::parse (R"({"name": ")" + longName + R"("})"))
                   .getProperty ("name", {})
                   .toString(),
               juce::String::repeatedString ("n", 40));
    // What is cut off leaves no blank at the end, so the profile reads back under the same name.
    const auto spaced = juce::String ("Bass") + juce::String::repeatedString (" ", 40) + "Station";
    // The name has 51 characters. Cut at 40 it is "Bass" with 36 blanks behind it, which a second
    // trim has to remove.
    EXPECT_EQ (clean (R"({"name": ")" + spaced + R"(", "targets": [[1, ")" + spaced + R"("]]})"),
               R"({"name": "Bass", "targets": [[1, "Bass"]]})");

    struct Case
    {
        const char* input;
        const char* cleaned; // "null" for an unusable profile
    };
    // Numbers are rounded (74.4 gives 74), and a target outside the controller range, as 120 and
    // -1 are, is dropped without spoiling the profile. The string "7" does not count as a number,
    // but true does and becomes 1. An entry needs a number and a label, and what follows these two
    // is ignored.
    for (const auto& [input, cleaned] : {
             Case{R"({"name": "   "})", "null"},
             Case{R"([1, 2])", "null"},
             Case{R"({"name": "Mono"})", R"({"name": "Mono", "targets": []})"},
             Case{R"({"name": "Mono", "targets": [[74.4, "  Cutoff "]]})",
                  R"({"name": "Mono", "targets": [[74, "Cutoff"]]})"},
             Case{R"({"name": "Mono", "targets": [[120, "a"], [-1, "b"], [7, "   "], ["7", "c"], [true, "d"]]})",
                  R"({"name": "Mono", "targets": [[1, "d"]]})"},
             Case{R"({"name": "Mono", "targets": [7, [8], {"a": 1}, [9, "Nine", "extra"]]})",
                  R"({"name": "Mono", "targets": [[9, "Nine"]]})"},
         })
        EXPECT_EQ (clean (input), cleaned) << input;

    juce::StringArray targets;
    // One target more than the limit: the surplus is cut off and the profile stays usable.
    for (int i = 0; i < 33; ++i)
        targets.add ("[" + juce::String (i) + ", \"T\"]");
    const auto many = sanitiseSynthProfile (
        juce::JSON::parse (R"({"name": "Many", "targets": [)" + targets.joinIntoString (", ") + "]}"));
    EXPECT_EQ (many.getProperty ("targets", {}).getArray()->size(), 32);
}

TEST (PasquinSettings, StoresCustomProfilesWholeAndRefusesTextThatIsNoList)
{
    ProcessorRig rig;
    PasquinNatives natives (rig.processor());
    EXPECT_EQ (natives.synthGet().getProperty ("custom", {}), juce::var ("[]"));
    EXPECT_EQ (natives.synthGet().getProperty ("selected", {}), juce::var (""));

    // Of two profiles with the same name the first wins, so the "A" with no targets is lost, and
    // "B" gains the empty target list it lacked.
    const auto stored = natives.synthSaveCustom (
        {R"([{"name": "A", "targets": [[1, "x"]]}, {"name": "A", "targets": []}, {"name": "B"}])"});
    EXPECT_EQ (stored, juce::var (R"([{"name": "A", "targets": [[1, "x"]]}, {"name": "B", "targets": []}])"));
    const auto file = rig.processor().settings().synthsFile();
    const auto written = file.loadFileAsString();
    EXPECT_TRUE (written.contains ("\r\n"));
    EXPECT_FALSE (written.replace ("\r\n", "").contains ("\n")) << "CR LF line ends only";

    // A refused save answers with the list still in force and leaves the file as it was.
    for (const auto* notAList : {"", "{\"name\": \"C\"}", "[{\"name\": \"C\"", "17"})
    {
        EXPECT_EQ (natives.synthSaveCustom ({juce::String (notAList)}), stored) << notAList;
        EXPECT_EQ (file.loadFileAsString(), written) << notAList;
    }

    // Too many profiles are no reason to refuse: the list is stored, cut to 32.
    const auto forty = natives.synthSaveCustom ({profiles (40)});
    EXPECT_EQ (juce::JSON::parse (forty.toString()).getArray()->size(), 32);
    // Breaking the file directly shows that synthGet reads it again on the call, and that an
    // unreadable file counts as an empty list.
    file.replaceWithText ("[{\"name\": \"Broken\"");
    EXPECT_EQ (natives.synthGet().getProperty ("custom", {}), juce::var ("[]"));
}

TEST (PasquinSettings, SelectionAndPaletteAreCleanedAndClamped)
{
    ProcessorRig rig;
    PasquinNatives natives (rig.processor());
    EXPECT_EQ (natives.synthSelect ({R"({"name": " Mono ", "targets": [[74, "Cutoff"], [200, "x"]]})"}),
               juce::var (R"({"name": "Mono", "targets": [[74, "Cutoff"]]})"));
    // Unlike the custom list, which survives unusable text, the selection is cleared by it.
    for (const auto* clearing : {"", "{}", "not json"})
        EXPECT_EQ (natives.synthSelect ({juce::String (clearing)}), juce::var ("")) << clearing;

    EXPECT_EQ (natives.paletteGet(), juce::var (0));
    struct Case
    {
        juce::Array<juce::var> args;
        int palette;
    };
    // Indices are clamped to 0..11. The call with no argument follows palette 4 on purpose: its 0
    // shows that a missing argument sets the first palette and does not keep the current one.
    for (const auto& [args, palette] : {Case{{12}, 11}, Case{{15}, 11}, Case{{-3}, 0}, Case{{4}, 4}, Case{{}, 0}})
        EXPECT_EQ (natives.paletteSet (args), juce::var (palette));
}

TEST (PasquinSettings, SettingsFileIsRepairedOnReadingAndRewrittenWholeOnChange)
{
    ProcessorRig rig;
    auto& settings = rig.processor().settings();
    const auto file = settings.settingsFile();
    // A selection has to exist first, or its being empty after the load would prove nothing.
    settings.setSynthProfile (R"({"name": "Old", "targets": []})");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const juce::String handWritten = R"({"channel": "3", "cc1": 20.6, "cc2": 300, "keys": 7, "palette": 9})";
    file.replaceWithText (handWritten);

    settings.loadSettings (file);
    EXPECT_EQ (rig.value ("channel"), 1.0f) << "a string is no number";
    EXPECT_EQ (rig.value ("cc1"), 21.0f);
    EXPECT_EQ (rig.value ("cc2"), 119.0f);
    EXPECT_EQ (rig.value ("keys"), 2.0f);
    EXPECT_EQ (settings.getLanePalette(), 9);
    EXPECT_EQ (settings.getSynthProfile(), "") << "no \"synth\" clears the selection";

    // Had loading marked the repaired values as a change, this tick would replace the hand-written
    // text.
    rig.processor().tick();
    EXPECT_EQ (file.loadFileAsString(), handWritten) << "what was loaded counts as saved";

    rig.set ("channel", 2.0f);
    rig.processor().tick();
    const auto written = file.loadFileAsString();
    const auto read = juce::JSON::parse (written);
    EXPECT_EQ (read.getProperty ("channel", {}), juce::var (2));
    // The fallback of 1 tells a key that holds null from a key that is absent, which would answer
    // 1 and fail here.
    EXPECT_TRUE (read.getProperty ("synth", juce::var (1)).isVoid());
    const juce::StringArray keys{"synth", "channel", "cc1", "cc2", "keys", "palette"};
    int last = -1;
    for (const auto& key : keys)
    {
        // A missing key gives -1, which is never above last, so this checks presence and order at
        // once.
        const int at = written.indexOf ("\"" + key + "\"");
        EXPECT_GT (at, last) << key;
        last = at;
    }
    EXPECT_TRUE (written.contains ("\r\n"));

    file.replaceWithText ("hand edited");
    rig.processor().tick();
    EXPECT_EQ (file.loadFileAsString(), "hand edited") << "nothing changed, nothing written";

    ProcessorRig second; // a new instance in another home starts from its own file: absent here
    second.processor().settings().loadSettings (second.processor().settings().settingsFile());
    EXPECT_EQ (second.value ("channel"), 1.0f);
}

TEST (PasquinSettings, RestoringAProjectDoesNotBecomeTheDefaultOfNewInstances)
{
    juce::MemoryBlock state;
    {
        ProcessorRig rig;
        rig.set ("channel", 5.0f);
        rig.processor().getStateInformation (state);
    }
    ProcessorRig rig;
    auto& settings = rig.processor().settings();
    // Loading comes first, as in a new instance, with no file there yet; the restored channel 5
    // then differs from what was loaded, and still the tick must not write it.
    settings.loadSettings (settings.settingsFile());
    rig.processor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (rig.value ("channel"), 5.0f);
    rig.processor().tick();
    EXPECT_FALSE (settings.settingsFile().exists());

    // A change by the user writes the whole set, and so the restored channel goes to the file
    // along with the keys mode.
    rig.set ("keys", 0.0f);
    rig.processor().tick();
    EXPECT_EQ (juce::JSON::parse (settings.settingsFile()).getProperty ("channel", {}), juce::var (5));
}
} // namespace pasquin_test
