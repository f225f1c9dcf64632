/*
 * Tests the preset store end to end: which names become files, how the factory and user lists are
 * built, and what saving, loading, deleting, stepping and randomising do to the parameters and the
 * selection. Most tests build a rig, act through the store and then read the processor or the
 * selection back. The selection is the state that the operations share: saving and loading set it,
 * deleting may clear it, and stepping starts from it. Refused actions are checked for what they
 * must leave alone as much as for their result.
 */
#include "PresetRig.h"
#include "shared/services/presets/PresetNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <sys/resource.h>
#endif

namespace
{
using namespace qel::plugin;
using presettest::presetDocument;
using presettest::Rig;

TEST (PresetNames, NoNameLeavesTheFolderOrNamesADevice)
{
    const kestrune::test::TestHome home;
    const auto folder = home.folder().getChildFile ("Presets");
    // Characters that file systems refuse are removed and the ends are trimmed, but dots stay. So
    // "../x" loses its slash and becomes the plain file name "..x.xml", which cannot climb out of
    // the folder. Device names are refused in upper or lower case, and also when a dot follows, as
    // in "nul.txt" or "Aux .x". Longer names such as "COM10" or "Console" only begin like one and
    // are kept.
    struct Case
    {
        const char* name;
        const char* fileName; // empty: refused
    } cases[] = {
        {"  Warm <Pad>?  ", "Warm Pad.xml"},
        {"a/b\\c:d*e\"f|g", "abcdefg.xml"},
        {"../x", "..x.xml"},
        {"a/../../b", "a....b.xml"},
        {"~x", "~x.xml"},
        {"..", "...xml"},
        {"Résumé — 夜", "Résumé — 夜.xml"},
        {"COM10", "COM10.xml"},
        {"Console", "Console.xml"},
        {" /:*?\"<>| ", ""},
        {"CON", ""},
        {"con", ""},
        {"nul.txt", ""},
        {"Aux .x", ""},
        {"COM1", ""},
        {"lpt9", ""},
        {"PRN", ""},
    };
    for (const auto& c : cases)
    {
        const auto file = presetFileIn (folder, juce::String::fromUTF8 (c.name));
        if (*c.fileName == 0)
        {
            EXPECT_EQ (file, juce::File()) << c.name;
            continue;
        }
        EXPECT_EQ (file.getParentDirectory(), folder) << c.name;
        EXPECT_EQ (file.getFileName(), juce::String::fromUTF8 (c.fileName)) << c.name;
    }
    EXPECT_EQ (presetFileIn (juce::File(), "x"), juce::File()) << "no application folder";
}

TEST (PresetStore, ListsFactoryPresetsOnceInTableOrder)
{
    auto table = presettest::standardFactory();
    // The folder part must not show up in the listed name. "Broken" is listed as well, so a
    // document need not parse to get into the list.
    table.fileNames[0] = "folder/Bass - Deep.xml";
    Rig rig (std::move (table));
    EXPECT_EQ (rig.store.factoryPresetNames(), (juce::StringArray{"Bass - Deep", "Bass - Twin", "Broken", "Init"}));
    EXPECT_TRUE (rig.store.hasFactoryPreset ("Init"));
    EXPECT_FALSE (rig.store.hasFactoryPreset ("init"));

    rig.store.scanUserPresets();
    EXPECT_EQ (rig.store.factoryPresetNames().size(), 4) << "a rescan does not refill the factory list";
    EXPECT_TRUE (rig.folder().isDirectory()) << "the store creates its user folder";
}

TEST (PresetStore, TableFromEmbeddedDataFollowsTheProductOrder)
{
    static const char* const resources[] = {"B_xml", "Init_xml"};
    static const char* const files[] = {"B.xml", "Init.xml"};
    // "Missing.xml" has no embedded file but keeps its place in the order. The count is therefore
    // 3 with only two resources, and index 2 is still "B.xml".
    static const char* const order[] = {"Init.xml", "Missing.xml", "B.xml"};
    const EmbeddedPresetData embedded{resources, files, 2,
                                      [] (const char*, int& n) -> const char*
                                      {
                                          n = 0;
                                          return nullptr;
                                      }};
    const auto table = factoryPresetTable (order, embedded);
    ASSERT_EQ (table.count, 3);
    EXPECT_STREQ (table.fileNames[0], "Init.xml");
    EXPECT_STREQ (table.resourceNames[0], "Init_xml");
    EXPECT_STREQ (table.resourceNames[1], "") << "a file that the build did not embed has no resource";
    EXPECT_STREQ (table.resourceNames[2], "B_xml");
}

TEST (PresetStore, SavesLoadsAndListsUserPresets)
{
    Rig rig;
    rig.processor.set ("gain", 0.125f);
    rig.processor.set ("mode", 1);
    const auto name = juce::String::fromUTF8 ("Résumé — 夜");
    ASSERT_TRUE (rig.store.saveUser ("  " + name + "/ ").wasOk());

    const auto file = rig.folder().getChildFile (name + ".xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PARAMETERS stateVersion=\"1\""));
    EXPECT_FALSE (text.containsChar ('\r'));
    // Selection and face belong to the processor's saved state and not to a preset, so neither may
    // get into the file.
    EXPECT_FALSE (text.contains ("presetName") || text.contains ("face"));
    EXPECT_EQ (rig.folder().findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file remains";

    EXPECT_EQ (rig.store.userPresetNames(), juce::StringArray{name});
    EXPECT_EQ (rig.store.currentKind(), PresetKind::user);
    EXPECT_EQ (rig.store.currentPresetName(), name) << "the cleaned name is selected";

    rig.processor.set ("gain", 0.9f);
    rig.processor.set ("mode", 2);
    ASSERT_TRUE (rig.store.load (PresetKind::user, name));
    EXPECT_FLOAT_EQ (rig.processor.plain ("gain"), 0.125f);
    EXPECT_EQ (rig.processor.plain ("mode"), 1.0f);

    // Saving under an existing name replaces the file and leaves the preset unmodified.
    rig.processor.set ("gain", 0.5f);
    ASSERT_TRUE (rig.store.saveUser (name).wasOk());
    EXPECT_TRUE (file.loadFileAsString().contains ("value=\"0.5\""));
    EXPECT_EQ (rig.store.userPresetNames().size(), 1);
    EXPECT_FALSE (static_cast<bool> (rig.store.status()["modified"]));
}

TEST (PresetStore, SavingFailsWithAMessageAndLosesNothing)
{
    Rig rig;
    EXPECT_EQ (rig.store.saveUser (" /:*?\"<>| ").getErrorMessage(), "Give the preset a name.");
    EXPECT_EQ (rig.store.saveUser ("").getErrorMessage(), "Give the preset a name.");
    EXPECT_TRUE (rig.store.saveUser ("nul.txt").failed());
    EXPECT_EQ (rig.store.currentPresetName(), "") << "a failed save selects nothing";

    // A folder where the file would go: the replacement fails, the folder stays, no temporary file is left.
    // (An empty folder would be replaced, as the framework removes it to put the file in its place.)
    ASSERT_TRUE (rig.folder().getChildFile ("Taken.xml").getChildFile ("keep").create());
    const auto failed = rig.store.saveUser ("Taken");
    EXPECT_EQ (failed.getErrorMessage(), "Could not write to " + rig.folder().getFullPathName());
    EXPECT_TRUE (rig.folder().getChildFile ("Taken.xml").isDirectory());
    EXPECT_EQ (rig.folder().findChildFiles (juce::File::findFiles, false).size(), 0);

    // With no application folder there is nowhere to write.
    presettest::Processor processor;
    // The store gets an empty File as its application folder. It must then report the save as a
    // failed write, like the one above, instead of picking a folder itself.
    PresetStore homeless (processor.state, "Test Product", {}, juce::File());
    EXPECT_EQ (homeless.userFolder(), juce::File());
    const auto message = homeless.saveUser ("Anything").getErrorMessage();
    EXPECT_TRUE (message.startsWith ("Could not write to ") && message.endsWith ("Presets")) << message;
    EXPECT_TRUE (homeless.userPresetNames().isEmpty());
}

TEST (PresetStore, WholeFileWriteChecksBeforeReplacing)
{
    const kestrune::test::TestHome home;
    const auto target = home.folder().getChildFile ("a/b/updates.json");
    ASSERT_TRUE (writeWholeFile (target, "first").wasOk()) << "missing folders are created";
    ASSERT_TRUE (writeWholeFile (target, juce::String::fromUTF8 ("second — ü")).wasOk());
    EXPECT_EQ (target.loadFileAsString(), juce::String::fromUTF8 ("second — ü"));
    EXPECT_TRUE (writeWholeFile (juce::File(), "x").failed());

    // A parent that is a file cannot hold the target.
    EXPECT_TRUE (writeWholeFile (target.getChildFile ("below"), "x").failed());
    EXPECT_EQ (target.loadFileAsString(), juce::String::fromUTF8 ("second — ü"));

#if JUCE_LINUX || JUCE_MAC
    // A file-size limit cuts the write short. The text fits the stream's buffer, so only the flush meets the limit,
    // and the stream's flush does not report a short write: the check must still keep the old file.
    {
        struct FileSizeLimit
        {
            // Only the soft limit is lowered, so the destructor may raise it again without special
            // rights. By default SIGXFSZ ends the process; with the signal ignored, a write past
            // the limit returns an error that the code under test can handle.
            explicit FileSizeLimit (rlim_t bytes)
            {
                getrlimit (RLIMIT_FSIZE, &previous);
                std::signal (SIGXFSZ, SIG_IGN);
                auto limit = previous;
                limit.rlim_cur = bytes;
                setrlimit (RLIMIT_FSIZE, &limit);
            }
            ~FileSizeLimit()
            {
                setrlimit (RLIMIT_FSIZE, &previous);
                std::signal (SIGXFSZ, SIG_DFL);
            }
            rlimit previous{};
        } const limit (4096);
        // Both texts are longer than 4096 bytes, so neither can reach the disk whole. The failure
        // has to be found before the target is replaced, which is why the target must still hold
        // the second text afterwards.
        EXPECT_TRUE (writeWholeFile (target, juce::String::repeatedString ("x", 10000)).failed());
        EXPECT_TRUE (writeWholeFile (target, juce::String::repeatedString ("x", 100000)).failed());
    }
    EXPECT_EQ (target.loadFileAsString(), juce::String::fromUTF8 ("second — ü"));
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no part file remains";
#endif
}

TEST (PresetStore, UnreadablePresetsChangeNothing)
{
    Rig rig;
    std::string deep;
    for (int i = 0; i < 65; ++i)
        deep += "<PARAMETERS>";
    rig.writeUserFile ("Deep.xml", deep);
    rig.writeUserFile ("Other Tag.xml", presetDocument ({{"gain", 0.1}}, "STATE"));
    rig.writeUserFile ("Garbage.xml", "not xml at all");
    rig.writeUserFile ("Binary.xml", "<PARAMETERS base64:x=\"-1.\"><PARAM id=\"gain\" value=\"0.1\"/></PARAMETERS>");
    ASSERT_TRUE (rig.folder().getChildFile ("Folder.xml").createDirectory());
    const auto huge = rig.folder().getChildFile ("Huge.xml");
    rig.writeUserFile ("Huge.xml", presetDocument ({{"gain", 0.1}}));
    // 0x2000001 bytes is 32 MiB plus one. The file begins with a valid document, so a gain of 0.1
    // would show that it had been read in spite of its size.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 0x2000001);

    rig.store.scanUserPresets();
    // The files that fail to load below are listed all the same. "Folder.xml" has the right ending
    // but is a directory, so it is absent here and cannot be loaded either.
    EXPECT_EQ (rig.store.userPresetNames(), (juce::StringArray{"Binary", "Deep", "Garbage", "Huge", "Other Tag"}))
        << "files only, sorted without regard to case";

    for (const char* name : {"Deep", "Other Tag", "Garbage", "Folder", "Huge", "Missing"})
    {
        EXPECT_FALSE (rig.store.load (PresetKind::user, name)) << name;
        EXPECT_EQ (rig.processor.plain ("gain"), 0.5f) << name;
        EXPECT_EQ (rig.store.currentPresetName(), "") << name;
    }
    EXPECT_FALSE (rig.store.load (PresetKind::factory, "Broken"));
    EXPECT_FALSE (rig.store.load (PresetKind::factory, "Missing"));

    // A binary attribute, which the framework's tree conversion would throw on, is dropped.
    EXPECT_TRUE (rig.store.load (PresetKind::user, "Binary"));
    EXPECT_FLOAT_EQ (rig.processor.plain ("gain"), 0.1f);
}

TEST (PresetStore, LoadRepairsValuesAndUsesTheProductHook)
{
    Rig rig;
    rig.writeUserFile ("Odd.xml", "<PARAMETERS><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"mod.rate\" value=\"inf\"/>"
                                  "<PARAM id=\"steps\" value=\"99\"/><PARAM id=\"ghost\" value=\"1\"/></PARAMETERS>");
    // Moves gain off its default of 0.5. Otherwise a store that skipped the bad value and left the
    // parameter as it was would pass as well.
    rig.processor.set ("gain", 0.9f);
    int applied = 0;
    // The hook receives the loaded tree and installs it through replaceState(). The counter shows
    // that one load calls it once.
    rig.store.applyLoadedState = [&] (const juce::ValueTree& tree)
    {
        ++applied;
        rig.processor.state.replaceState (tree);
    };
    ASSERT_TRUE (rig.store.load (PresetKind::user, "Odd"));
    EXPECT_EQ (applied, 1);
    EXPECT_FLOAT_EQ (rig.processor.plain ("gain"), 0.5f) << "not a number: the default";
    EXPECT_FLOAT_EQ (rig.processor.plain ("mod.rate"), 20.0f) << "infinite: the default";
    EXPECT_EQ (rig.processor.plain ("steps"), 16.0f) << "finite values are clamped by the framework";
    EXPECT_EQ (rig.store.currentPresetName(), "Odd");
}

TEST (PresetStore, DeletingClearsOnlyItsOwnSelection)
{
    Rig rig;
    ASSERT_TRUE (rig.store.saveUser ("One").wasOk());
    ASSERT_TRUE (rig.store.saveUser ("Two").wasOk());

    EXPECT_TRUE (rig.store.deleteUser ("One"));
    EXPECT_EQ (rig.store.currentPresetName(), "Two") << "another preset's deletion keeps the selection";
    EXPECT_EQ (rig.store.userPresetNames(), juce::StringArray{"Two"});

    EXPECT_TRUE (rig.store.deleteUser ("Two"));
    EXPECT_EQ (rig.store.currentPresetName(), "");
    EXPECT_EQ (rig.store.currentKind(), PresetKind::user);

    EXPECT_FALSE (rig.store.deleteUser ("Two"));
    EXPECT_FALSE (rig.store.deleteUser ("CON"));
    EXPECT_FALSE (rig.store.deleteUser (""));
}

TEST (PresetStore, RestoredSelection)
{
    Rig rig;
    const juce::String longName = juce::String::repeatedString ("n", 300);
    // Factory names must match the table exactly. User names need no file on disk; they are only
    // cleaned and cut, so a selection survives the loss of its file. All cases run on one store,
    // so each also has to overwrite the result of the one before: "Gone" must leave an empty name
    // where "Init" stood.
    struct Case
    {
        const char* what;
        juce::String kind, name;
        PresetKind expectedKind;
        juce::String expectedName;
    } cases[] = {
        {"listed factory preset", "factory", "Init", PresetKind::factory, "Init"},
        {"factory name not in the table", "factory", "Gone", PresetKind::factory, ""},
        {"factory name in another case", "factory", "init", PresetKind::factory, ""},
        {"user name without a file", "user", "Anything", PresetKind::user, "Anything"},
        {"user name is cleaned", "user", " a/b ", PresetKind::user, "ab"},
        {"user name is cut to 256 characters", "user", longName, PresetKind::user, longName.substring (0, 256)},
        {"user name made of nothing", "user", " :: ", PresetKind::user, ""},
        {"unknown kind", "User", "Init", PresetKind::factory, ""},
        {"nothing", "", "", PresetKind::factory, ""},
    };
    for (const auto& c : cases)
    {
        juce::XmlElement root ("PARAMETERS");
        root.setAttribute ("presetKind", c.kind);
        root.setAttribute ("presetName", c.name);
        rig.store.restoreSelectionFrom (root);
        EXPECT_EQ (rig.store.currentKind(), c.expectedKind) << c.what;
        EXPECT_EQ (rig.store.currentPresetName(), c.expectedName) << c.what;
        // restoreSelectionFrom() takes its two attributes out of the element, so whatever reads
        // the element afterwards does not see them.
        EXPECT_EQ (root.getNumAttributes(), 0) << c.what;

        juce::XmlElement saved ("PARAMETERS");
        rig.store.saveSelectionTo (saved);
        EXPECT_EQ (saved.getStringAttribute ("presetName"), c.expectedName) << c.what;
        // The kind is written only together with a name: after " :: " the current kind is user,
        // yet no kind is saved.
        EXPECT_EQ (saved.hasAttribute ("presetKind"), c.expectedName.isNotEmpty()) << c.what;
    }
}

TEST (PresetStore, StepsWrapAcrossFactoryAndUserPresets)
{
    Rig rig;
    ASSERT_TRUE (rig.store.saveUser ("U1").wasOk());
    ASSERT_TRUE (rig.store.saveUser ("U2").wasOk());
    // Order: Bass - Deep, Bass - Twin, Broken, Init, U1, U2 (six entries).
    const auto selection = [&rig] { return rig.store.currentPresetName(); };
    // An element without selection attributes puts the store back to no preset, which gives the
    // single steps below a known start.
    const auto deselect = [&rig]
    {
        juce::XmlElement none ("PARAMETERS");
        rig.store.restoreSelectionFrom (none);
    };

    deselect();
    rig.store.step (1);
    EXPECT_EQ (selection(), "Bass - Deep") << "+1 with no preset: the first factory preset";
    deselect();
    rig.store.step (-1);
    EXPECT_EQ (selection(), "U2") << "-1 with no preset: the last user preset";
    rig.store.step (1);
    EXPECT_EQ (selection(), "Bass - Deep") << "+1 from the last user preset wraps to the first";
    rig.store.step (-1);
    EXPECT_EQ (selection(), "U2");
    rig.store.step (-2);
    EXPECT_EQ (selection(), "Init") << "back across the boundary";
    // (3 + 6) mod 6 = 3, so the target is the preset already selected.
    rig.store.step (6);
    EXPECT_EQ (selection(), "Init") << "a step of the list's length reloads the current preset";
    // 3 - 1 = 2 is "Broken". The step does not go on to "Bass - Twin", and the selection stays
    // where it was.
    rig.store.step (-1);
    EXPECT_EQ (selection(), "Init") << "a preset that cannot be read is not loaded and changes nothing";

    // Init is entry 3: 3 + (INT_MAX mod 6 = 1) = 4; 3 + (INT_MIN mod 6 = -2) = 1.
    rig.store.step (std::numeric_limits<int>::max());
    // The step has to be reduced before it is added, because 3 + INT_MAX does not fit into an int.
    EXPECT_EQ (selection(), "U1");
    // Back to entry 3: the sum for INT_MIN starts there, and the step before it ended on entry 4.
    rig.store.load (PresetKind::factory, "Init");
    rig.store.step (std::numeric_limits<int>::min());
    EXPECT_EQ (selection(), "Bass - Twin");
}

TEST (PresetStore, StepWithoutAnyPresetDoesNothing)
{
    // With no factory presets and no user files the list has length 0. A remainder by 0 is
    // undefined, so step() must stop before it takes one.
    Rig rig (presettest::factoryTable ({}));
    rig.store.step (1);
    EXPECT_EQ (rig.store.currentPresetName(), "");
}

TEST (PresetStore, RandomizeKeepsWhatItMustAndBoundsTheRest)
{
    Rig rig;
    rig.store.load (PresetKind::factory, "Init");
    // Pins are plain values: split is held at 400 in its range of 20 to 1000. The pin for steps
    // must have no effect, as steps is an int parameter.
    rig.store.pinnedValues = {{"split", 400.0f}, {"steps", 9.0f}};
    auto& p = rig.processor;
    // The draw is random, so it is repeated. Each round first puts gain and mod.rate at 0.95 of
    // their range, above the bound of 0.8, so a parameter that randomize() left alone would fail.
    for (int round = 0; round < 20; ++round)
    {
        p.set ("gain", 0.95f);
        p.set ("mod.rate", 95.0f);
        rig.store.randomize (0.8f);
        EXPECT_LT (p.state.getParameter ("gain")->getValue(), 0.8f);
        EXPECT_LT (p.state.getParameter ("mod.rate")->getValue(), 0.8f);
        EXPECT_EQ (p.plain ("mode"), 0.0f) << "choices stay";
        EXPECT_EQ (p.plain ("on"), 1.0f) << "switches stay";
        EXPECT_EQ (p.plain ("steps"), 4.0f) << "pins apply to float parameters only";
        // Init does not name these three, so they hold the defaults from layout(). They are float
        // parameters too, but randomize() must leave them where they are.
        EXPECT_EQ (p.plain ("eq.freq"), 1000.0f);
        EXPECT_EQ (p.plain ("dly.band.lo"), 1.0f);
        EXPECT_EQ (p.plain ("mod.level"), 0.0f);
        EXPECT_FLOAT_EQ (p.plain ("split"), 400.0f);
    }
    EXPECT_EQ (rig.store.currentPresetName(), "Init") << "randomising keeps the selection";

    // The map holds plain values and not 0 to 1 ones: 2.4 for the choice snaps to index 2.
    rig.store.randomiser = [] (juce::Random&) { return std::map<juce::String, float>{{"mode", 2.4f}, {"gain", 0.5f}}; };
    rig.store.randomize (0.8f);
    EXPECT_EQ (p.plain ("mode"), 2.0f) << "the product's values win, snapped to the range";
    EXPECT_FLOAT_EQ (p.plain ("gain"), 0.5f);
}
} // namespace
