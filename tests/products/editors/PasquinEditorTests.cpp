// Pasquin's real editors, full and free, with their real processors, driven as a person would: notes drawn with
// the pointer, the dice, undo and the history clicked, a knob dragged, the theme and the size changed. What the
// user hears is read from the MIDI the host renders from the state the editor saved; what the user sees, from the
// screen. What an edition lacks (the free one recalls nothing from its history) is skipped by its description.
//
// Positions are the pages' at their design size, 1223 x 667, measured from screenshots of their Init songs: sixteen
// steps of 1/16 across the note grid, from C2 (the root, with notes on steps 1, 5, 9 and 13) up to C4, in C minor
// for the full edition and in C minor pentatonic for the free one.
#include "RealEditor.h"
#include "plugins/kestrune-pasquin/Edition.h"
#include "tests/host/HostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace kestrune::test
{
namespace
{
    using Point = juce::Point<int>;
    using Area = juce::Rectangle<int>;

    /** One edition's page. */
    struct EditionPage
    {
        const char* key;
        const char* pluginName;
        const char* bundlePath;
        const qel::pasquin::Edition* edition;
        int fifthRowY; // G2's row: four degrees of C minor above the root's, three of the pentatonic scale
        Point diceButton, undoButton;
        Point newestHistoryEntry; // the entry that Dice added, left of "Before"; the full edition's alone
        Point swingKnob;
    };

    void PrintTo (const EditionPage& page, std::ostream* out)
    {
        *out << page.key;
    }

    const EditionPage editions[] = {
        {"full",
         "Kestrune Pasquin",
         KESTRUNE_PASQUIN_BUNDLE,
         &qel::pasquin::fullEdition,
         362,
         {990, 237},
         {447, 64},
         {576, 64},
         {1135, 506}},
        {"free",
         "Kestrune Pasquin Free",
         KESTRUNE_PASQUIN_FREE_BUNDLE,
         &qel::pasquin::freeEdition,
         355,
         {1063, 212},
         {24, 64},
         {},
         {1135, 448}},
    };

    // The note grid: step columns from x 219 to 902 (42.7 px each), in both editions.
    constexpr int gridLeft = 219;
    constexpr double stepWidth = (902 - gridLeft) / 16.0;

    Point stepCentre (int stepIndex, int rowY)
    {
        return {gridLeft + static_cast<int> ((stepIndex + 0.5) * stepWidth), rowY};
    }

    const Point menuButton{1202, 20};
    const Point lightTheme{591, 115};
    const Point resizeCorner{1216, 660};
    const Point restingPlace{1100, 645}; // empty floor, away from every control and tooltip

    // The song as it shows: the note grid and the octave, velocity and length lanes below it (the toolbar's
    // tooltips open above this).
    const Area songArea{219, 137, 684, 478};

    constexpr int ticksPerQuarter = 960;              // the host's MIDI files
    constexpr int ticksPerStep = ticksPerQuarter / 4; // a 1/16 step
    constexpr int renderSeconds = 2;                  // one bar at 120 BPM

    struct NoteOn
    {
        int tick = 0, note = 0;
        bool operator== (const NoteOn&) const = default;
    };

    void PrintTo (const NoteOn& on, std::ostream* out)
    {
        *out << "note " << on.note << " at tick " << on.tick;
    }

    juce::String missingTools()
    {
        auto missing = missingDisplayTools();
        if (! findProgram ("midicsv").existsAsFile())
            missing << (missing.isEmpty() ? "" : ", ") << "midicsv";
        return missing;
    }

    /** The note-ons that the host plays from a saved state (from the Init song without one), with the transport
        running from bar 1. */
    std::vector<NoteOn> renderedNotes (const EditionPage& page, const ScratchFolder& home,
                                       const std::optional<juce::File>& state, juce::String& notes)
    {
        const auto midi = home.file ("rendered-" + juce::Uuid().toString() + ".mid");
        juce::StringArray arguments{page.bundlePath, "--seconds", juce::String (renderSeconds), "--midi-out",
                                    midi.getFullPathName()};
        if (state)
            arguments.addArray ({"--preset", state->getFullPathName()});
        juce::StringArray commandLine{findProgram ("env").getFullPathName(), "HOME=" + home.path ({}),
                                      hostProgram().getFullPathName()};
        commandLine.addArray (arguments);
        const auto rendered = runProcess (commandLine);
        if (! rendered.finished || rendered.exitCode != 0)
        {
            notes << "render failed: " << rendered.output << "\n";
            return {};
        }
        const auto csv = runProcess ({findProgram ("midicsv").getFullPathName(), midi.getFullPathName()});
        std::vector<NoteOn> ons;
        for (const auto& line : juce::StringArray::fromLines (csv.output))
        {
            const auto fields = juce::StringArray::fromTokens (line, ",", "");
            if (fields.size() >= 6 && fields[2].trim() == "Note_on_c" && fields[5].getIntValue() > 0)
                ons.push_back ({fields[1].getIntValue(), fields[4].getIntValue()});
        }
        return ons;
    }

    /** Ends the run and checks that it ended cleanly, with nothing it started left running. */
    void closeCleanly (RealEditor& editor)
    {
        EXPECT_TRUE (editor.close()) << editor.describe();
        EXPECT_TRUE (editor.leftBehind().empty()) << editor.leftBehind().size() << " processes outlived the run";
    }

    juce::Image songOnScreen (RealEditor& editor)
    {
        editor.moveTo (restingPlace);
        return editor.screenshot (songArea);
    }

    /** The song on screen once it has changed from what it showed before a click, and settled: a loaded machine
        may take a while to send the edit and paint it. Invalid when it did not change. */
    juce::Image songChangedFrom (RealEditor& editor, const juce::Image& before)
    {
        editor.moveTo (restingPlace);
        const auto picture = editor.waitForPicture (
            "the song's change", songArea,
            [&] (const juce::Image& now)
            { return changedShare (now.getClippedImage (songArea), before, before.getBounds()) > 0.001; });
        return picture.isValid() ? picture.getClippedImage (songArea) : picture;
    }

    /** One line of the host's parameter log. */
    struct LogLine
    {
        juce::String kind, parameter;
        double value = 0;
    };

    std::vector<LogLine> readLog (const juce::File& file)
    {
        std::vector<LogLine> lines;
        for (const auto& text : juce::StringArray::fromLines (file.loadFileAsString()))
            if (const auto fields = juce::StringArray::fromTokens (text, "\t", ""); fields.size() >= 4)
                lines.push_back ({fields[1], fields[2], fields[3].getDoubleValue()});
        return lines;
    }

    class PasquinEditor : public ::testing::TestWithParam<EditionPage>
    {
    protected:
        void SetUp() override
        {
            if (const auto missing = missingTools(); missing.isNotEmpty())
                GTEST_SKIP() << "not installed: " << missing;
        }

        [[nodiscard]] const EditionPage& page() const { return GetParam(); }
        [[nodiscard]] juce::File bundle() const { return juce::File (page().bundlePath); }
        std::vector<NoteOn> rendered (const std::optional<juce::File>& from)
        {
            return renderedNotes (page(), home, from, notes);
        }

        ScratchFolder home;
        juce::File state = home.file ("state.bin");
        juce::String notes;
    };
} // namespace

TEST_P (PasquinEditor, ANoteDrawnWithTheDragPlaysAtItsStep)
{
    const auto before = rendered (std::nullopt);
    ASSERT_FALSE (before.empty()) << notes;
    const auto root = before.front().note;
    // A step that the Init song leaves empty: the third, half a beat in.
    constexpr int drawnStep = 2;
    for (const auto& on : before)
        ASSERT_NE (on.tick, drawnStep * ticksPerStep) << "the step chosen is not empty";
    {
        RealEditor editor (home.file ({}), bundle(), page().pluginName, {"--save-state", state.getFullPathName()});
        ASSERT_TRUE (editor.isOpen()) << editor.describe();
        const auto empty = songOnScreen (editor);
        const auto from = stepCentre (drawnStep, page().fifthRowY);
        editor.drag (from, from + Point (4, 1), 2);
        // Closed only once the note shows: the page has sent it by then.
        EXPECT_TRUE (songChangedFrom (editor, empty).isValid()) << editor.describe();
        closeCleanly (editor);
    }
    const auto after = rendered (state);
    // G is seven semitones above C in both scales; the rest of the song plays as before.
    auto expected = before;
    expected.push_back ({drawnStep * ticksPerStep, root + 7});
    std::stable_sort (expected.begin(), expected.end(),
                      [] (const NoteOn& a, const NoteOn& b) { return a.tick < b.tick; });
    EXPECT_EQ (after, expected) << notes;
}

TEST_P (PasquinEditor, DiceChangesTheSongUndoBringsItBackAndTheHistoryRecallsIt)
{
    const bool recalls = page().edition->historyRecall;
    const auto initNotes = rendered (std::nullopt);
    juce::Image init, diced, undone, recalled;
    {
        RealEditor editor (home.file ({}), bundle(), page().pluginName, {"--save-state", state.getFullPathName()});
        ASSERT_TRUE (editor.isOpen()) << editor.describe();
        init = songOnScreen (editor);
        editor.click (page().diceButton);
        diced = songChangedFrom (editor, init);
        editor.click (page().undoButton);
        undone = songChangedFrom (editor, diced);
        if (recalls)
        {
            editor.click (page().newestHistoryEntry);
            recalled = songChangedFrom (editor, undone);
        }
        closeCleanly (editor);
    }
    ASSERT_TRUE (init.isValid() && diced.isValid() && undone.isValid()) << notes;
    const auto whole = init.getBounds();
    // Four notes on the root and flat lanes become a new line: a good part of the area changes.
    EXPECT_GT (changedShare (init, diced, whole), 0.01);
    EXPECT_LT (changedShare (init, undone, whole), 0.001);

    // What plays in the end: after the recall the diced song, not Init; after the undo alone, Init.
    const auto lastNotes = rendered (state);
    ASSERT_FALSE (lastNotes.empty()) << notes;
    if (recalls)
    {
        ASSERT_TRUE (recalled.isValid());
        EXPECT_LT (changedShare (diced, recalled, whole), 0.001);
        EXPECT_NE (lastNotes, initNotes) << notes;
    }
    else
        EXPECT_EQ (lastNotes, initNotes) << notes;
}

TEST_P (PasquinEditor, ASwingDragIsOneGestureAndSizeAndThemeSurviveReopening)
{
    const auto log = home.file ("parameters.log");
    const Point cornerDrag{60, 80};
    const Area wholePage{0, 0, 1223, 667};
    juce::Colour dark, light;
    Area dragged;
    const auto swingEnded = [&]
    {
        const auto lines = readLog (log);
        return std::any_of (lines.begin(), lines.end(),
                            [] (const LogLine& line) { return line.parameter == "swing" && line.kind == "end"; });
    };
    {
        RealEditor editor (home.file ({}), bundle(), page().pluginName,
                           {"--log-parameters", log.getFullPathName(), "--save-state", state.getFullPathName()});
        ASSERT_TRUE (editor.isOpen()) << editor.describe();
        const auto opened = editor.screenshot();
        dark = commonestColour (opened, opened.getBounds());
        editor.drag (page().swingKnob, page().swingKnob - Point (0, 40), 8);
        waitUntil (swingEnded);
        const auto themed = chooseLightTheme (editor, menuButton, lightTheme);
        light = themed.isValid() ? commonestColour (themed, themed.getBounds()) : dark;
        editor.drag (resizeCorner, resizeCorner + cornerDrag, 8);
        dragged = editor.settledBounds (wholePage);
        closeCleanly (editor);
    }

    std::vector<LogLine> swing;
    for (const auto& line : readLog (log))
        if (line.parameter == "swing")
            swing.push_back (line);
    ASSERT_GE (swing.size(), 4u) << log.loadFileAsString();
    EXPECT_EQ (swing.front().kind, "begin");
    EXPECT_EQ (swing.back().kind, "end");
    for (size_t i = 1; i + 1 < swing.size(); ++i)
    {
        EXPECT_EQ (swing[i].kind, "value") << "a second begin or end inside the drag";
        EXPECT_GE (swing[i].value, swing[i - 1].value) << "an upward drag lowered swing";
    }
    EXPECT_GT (swing[swing.size() - 2].value, swing.front().value);

    // The page keeps its proportions: the drag lengthens the height more (80 / 667 against 60 / 1223), so the
    // height rules and the width follows.
    const double scale = (667.0 + cornerDrag.y) / 667.0;
    EXPECT_NE (light, dark);
    EXPECT_NEAR (dragged.getWidth(), 1223 * scale, 3);
    EXPECT_NEAR (dragged.getHeight(), 667 * scale, 2);

    RealEditor reopened (home.file ({}), bundle(), page().pluginName, {"--preset", state.getFullPathName()});
    ASSERT_TRUE (reopened.isOpen()) << reopened.describe();
    const auto bounds = reopened.windowBounds();
    EXPECT_EQ (bounds.getWidth(), dragged.getWidth());
    EXPECT_EQ (bounds.getHeight(), dragged.getHeight());
    const auto picture = reopened.screenshot();
    EXPECT_EQ (commonestColour (picture, picture.getBounds()), light);
    closeCleanly (reopened);
}

INSTANTIATE_TEST_SUITE_P (Editions, PasquinEditor, ::testing::ValuesIn (editions),
                          [] (const auto& test) { return std::string (test.param.key); });
} // namespace kestrune::test
