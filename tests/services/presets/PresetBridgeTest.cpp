/*
 * Checks the preset functions offered to the web page, and the event that tells the page about a
 * changed selection, without running a browser. Page builds the browser options with presetBridge
 * and calls the registered native functions by name; these act on the PresetStore of the test's
 * Rig, so effects show both in the answer and in the store. The event tests call
 * takePresetSelectionChange directly, with a record that carries what was last reported from one
 * call to the next.
 */
#include "shared/services/presets/PresetBridge.h"

#include "PresetRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::plugin;
using presettest::Rig;

// The native functions work on the store passed in, so the Rig has to outlive the Page. The tests
// declare the Rig first for that reason.
struct Page
{
    explicit Page (PresetStore& store)
        : options (presetBridge ({}, store, "/nowhere"))
    {
    }

    juce::var call (const char* name, juce::Array<juce::var> args = {}) const
    {
        juce::var answer;
        int answers = 0;
        // The completion writes to locals by reference, so a native has to answer before this call
        // returns. An answer that came later would leave the count at 0, and a second one would
        // raise it to 2; both fail below. An unknown name makes at() throw.
        options.getNativeFunctions().at (juce::Identifier (name)) (args,
                                                                   [&] (juce::var value)
                                                                   {
                                                                       answer = value;
                                                                       ++answers;
                                                                   });
        EXPECT_EQ (answers, 1) << name << " answers exactly once";
        return answer;
    }

    juce::WebBrowserComponent::Options options;
};

// Returns the message of an answer after checking its form: both properties are present, and ok is
// true exactly when the message is empty. Comparing the result with "" is therefore a full check
// for success.
juce::String error (const juce::var& answer)
{
    EXPECT_TRUE (answer.hasProperty ("ok") && answer.hasProperty ("error"));
    EXPECT_EQ (static_cast<bool> (answer["ok"]), answer["error"].toString().isEmpty());
    return answer["error"].toString();
}

TEST (PresetNatives, AddsTheEightNatives)
{
    Rig rig;
    const Page page (rig.store);
    // The total and the eight lookups together prove that these names are registered and no
    // others.
    EXPECT_EQ (page.options.getNativeFunctions().size(), 8u);
    for (const char* name : {"presetList", "presetLoad", "presetSave", "presetStep", "presetDelete",
                             "presetUpdateFactory", "presetDeleteFactory", "presetRandomize"})
        EXPECT_EQ (page.options.getNativeFunctions().count (juce::Identifier (name)), 1u) << name;
}

TEST (PresetNatives, AnswerWithTheStatusOrTheUsersMessage)
{
    Rig rig;
    const Page page (rig.store);
    using Args = juce::Array<juce::var>;
    // The cases share one store and run in order. Saving the number 42 creates a preset called
    // "42", which the later delete needs to find; moving either row breaks the other. A kind word
    // other than "user" is taken as factory, which is why "anything" still loads Bass - Deep.
    struct Case
    {
        const char* what;
        const char* native;
        Args args;
        const char* error;
    } cases[] = {
        {"load with only a kind", "presetLoad", Args{"factory"}, "That preset is no longer there."},
        {"load of a missing preset", "presetLoad", Args{"user", "Gone"}, "That preset is no longer there."},
        {"load of Init", "presetLoad", Args{"factory", "Init"}, ""},
        {"load of another kind word", "presetLoad", Args{"anything", "Bass - Deep"}, ""},
        {"save with one argument", "presetSave", Args{"user"}, "No preset name."},
        {"save as factory", "presetSave", Args{"factory", "X"}, "This build cannot write factory presets."},
        {"save of an empty name", "presetSave", Args{"user", ""}, "Give the preset a name."},
        {"save of a number as name", "presetSave", Args{juce::var ("user"), juce::var (42)}, ""},
        {"delete without argument", "presetDelete", Args{}, "Could not delete that preset."},
        {"delete of a missing file", "presetDelete", Args{"Gone"}, "Could not delete that preset."},
        {"delete of a saved preset", "presetDelete", Args{"42"}, ""},
        {"update factory", "presetUpdateFactory", Args{}, "This build cannot write factory presets."},
        {"delete factory", "presetDeleteFactory", Args{"Init"}, "This build cannot delete factory presets."},
    };
    for (const auto& c : cases)
        EXPECT_EQ (error (page.call (c.native, c.args)), c.error) << c.what;

    // The preset "42" was deleted by the cases above, so Mine comes first in the user list. Saving
    // also selects it, which the kind and name below rely on.
    ASSERT_TRUE (rig.store.saveUser ("Mine").wasOk());
    const auto status = page.call ("presetList");
    const auto* object = status.getDynamicObject();
    ASSERT_NE (object, nullptr);
    const auto& keys = object->getProperties();
    ASSERT_EQ (keys.size(), 6);
    const char* expected[] = {"factory", "user", "currentKind", "currentName", "modified", "canAuthor"};
    // Compares by index, so the order of the properties is fixed here as well as their names.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (keys.getName (i).toString(), expected[i]);
    // The fourth factory entry is Broken: a preset that cannot be read is still listed and
    // counted.
    EXPECT_EQ (status["factory"].size(), 4);
    EXPECT_EQ (status["user"][0].toString(), "Mine");
    EXPECT_EQ (status["currentKind"].toString(), "user");
    EXPECT_EQ (status["currentName"].toString(), "Mine");
    EXPECT_FALSE (static_cast<bool> (status["canAuthor"]));
    EXPECT_FALSE (status.hasProperty ("ok")) << "the list is a plain status";
}

// Every step starts from where the previous one ended, so the calls cannot be reordered. With
// positions 0 to 3, the first call lands on 0, 1.9 becomes 1 and leads to 1, -1 leads back to 0,
// and the text "-1" wraps from 0 to 3.
TEST (PresetNatives, StepReadsItsCountAsAnInteger)
{
    Rig rig;
    const Page page (rig.store);
    // Order: Bass - Deep, Bass - Twin, Broken, Init.
    EXPECT_EQ (page.call ("presetStep")["currentName"].toString(), "Bass - Deep");
    EXPECT_EQ (page.call ("presetStep", {1.9})["currentName"].toString(), "Bass - Twin") << "a number is truncated";
    EXPECT_EQ (page.call ("presetStep", {-1})["currentName"].toString(), "Bass - Deep");
    EXPECT_EQ (page.call ("presetStep", {"-1"})["currentName"].toString(), "Init") << "a text is read as an integer";
    EXPECT_EQ (page.call ("presetStep", {"x"})["currentName"].toString(), "Init") << "no number reads as 0";
    // Numbers beyond the integer range are held at its ends: 3 + (INT_MAX mod 4 = 3) wraps to 2, which cannot be
    // read, and 3 + (INT_MIN mod 4 = 0) reloads Init.
    EXPECT_EQ (page.call ("presetStep", {1e300})["currentName"].toString(), "Init");
    EXPECT_EQ (page.call ("presetStep", {-1e300})["currentName"].toString(), "Init");
}

TEST (PresetNatives, RandomizeKeepsTheSelectionAndReportsItModified)
{
    Rig rig;
    const Page page (rig.store);
    // Gives the store a selection to keep: after randomizing, the name must still be Init while
    // modified turns true.
    page.call ("presetLoad", {"factory", "Init"});
    const auto status = page.call ("presetRandomize", {});
    EXPECT_EQ (status["currentName"].toString(), "Init");
    EXPECT_TRUE (static_cast<bool> (status["modified"]));
    EXPECT_LT (rig.processor.state.getParameter ("gain")->getValue(), 0.8f);
}

// The record holds the selection last reported, and a call returns true only when an event is due.
// While hidden it leaves the record alone, so a change made in that time is still a difference
// once the browser shows.
TEST (PresetSelectionEvent, SentOnceWhenShowingAndThenOnlyOnChanges)
{
    Rig rig;
    PresetSelectionRecord record;
    EXPECT_FALSE (takePresetSelectionChange (record, rig.store, false)) << "hidden: nothing is sent";
    EXPECT_FALSE (takePresetSelectionChange (record, rig.store, false));
    EXPECT_FALSE (record.sent) << "the record waits for the browser to show";
    EXPECT_TRUE (takePresetSelectionChange (record, rig.store, true)) << "the first tick that shows sends one";
    EXPECT_FALSE (takePresetSelectionChange (record, rig.store, true));

    ASSERT_TRUE (rig.store.load (PresetKind::factory, "Init"));
    EXPECT_TRUE (takePresetSelectionChange (record, rig.store, true));
    EXPECT_EQ (record.name, "Init");
    EXPECT_FALSE (record.modified);

    rig.processor.set ("gain", 0.9f);
    // 0.25 is the gain that Init stores, so the state equals the record again and the detour
    // through 0.9 goes unseen.
    rig.processor.set ("gain", 0.25f);
    EXPECT_FALSE (takePresetSelectionChange (record, rig.store, true)) << "a change undone before the tick sends none";

    rig.processor.set ("gain", 0.9f);
    EXPECT_FALSE (takePresetSelectionChange (record, rig.store, false));
    EXPECT_TRUE (takePresetSelectionChange (record, rig.store, true)) << "held back while hidden, sent on showing";
    EXPECT_TRUE (record.modified);
    EXPECT_EQ (record.kind, static_cast<int> (PresetKind::factory));

    // Matching another preset by hand moves the selection before it is reported.
    rig.processor.set ("gain", 0.75f);
    rig.processor.set ("mode", 2.0f);
    rig.processor.set ("mod.rate", 40.0f);
    // The three values now equal those of Bass - Deep, so one event carries both the new name and
    // modified going from true back to false.
    EXPECT_TRUE (takePresetSelectionChange (record, rig.store, true));
    EXPECT_EQ (record.name, "Bass - Deep");
    EXPECT_FALSE (record.modified);
}
} // namespace
