// Each single effect's real editor with its real processor, driven as a person would: the pointer and the
// keyboard through the X server, what shows read back from the screen, what the host hears from the parameter
// log it writes. One run per product goes through a knob drag, automation, the preset bar and the menu and
// closes with the state saved; a second run reopens from that state.
//
// Positions are the page's at its design size (206 x 624), measured from screenshots of it.
#include "RealEditor.h"
#include "tests/host/HostProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace kestrune::test
{
namespace
{
    using Point = juce::Point<int>;
    using Area = juce::Rectangle<int>;

    struct Product
    {
        const char* key;
        const char* productName;
        const char* bundlePath;
        const char* firstKnobParameter; // the strip's first knob, in the engine the page opens on
    };

    void PrintTo (const Product& product, std::ostream* out)
    {
        *out << product.key;
    }

    const Product products[] = {
        {"modulation", "Kestrune Modulation", KESTRUNE_MODULATION_BUNDLE, "trem.amount"},
        {"glitchen", "Kestrune Glitchen", KESTRUNE_GLITCHEN_BUNDLE, "ring.freq"},
        {"reverb", "Kestrune Reverb", KESTRUNE_REVERB_BUNDLE, "studio.decay"},
    };

    // The page at its design size: the same chrome and bottom row on all three.
    const Point presetName{70, 52}, savePreset{160, 52}, menuButton{186, 20}, lightTheme{83, 115};
    const Point confirmDelete{162, 345}, resizeCorner{199, 617};
    // The list opens scrolled to the current preset, which (a user's, after all the factory ones) is its last row.
    // The trash is clicked at its centre, which the list's overlay scroll bar must leave free.
    const int presetRowX = 60, presetTrashX = 175, userPresetRowY = 583;
    const Point firstKnob{40, 243};
    const Area firstKnobArea{18, 222, 44, 58}; // dial and value text
    const Area mixKnobArea{16, 538, 54, 64};
    const Area levelKnobArea{148, 545, 40, 67};
    const Area toastArea{12, 588, 182, 20};

    // "mix" goes to 90 % ten seconds after the editor opened: after the page shows, before the presets start.
    constexpr double automationSeconds = 10;
    const juce::String automation = "mix=90@" + juce::String (automationSeconds);

    // The corner drag: 60 px right and 80 down; the editor keeps the design's shape, so its width rules.
    const Point cornerDrag{60, 80};

    juce::String nonAsciiName()
    {
        return juce::String::fromUTF8 ("Åsa — Ünïcødé 雪");
    }

    /** One line of the host's parameter log. */
    struct LogLine
    {
        double milliseconds = 0;
        juce::String kind, parameter;
        double value = 0;
    };

    std::vector<LogLine> readLog (const juce::File& file)
    {
        std::vector<LogLine> lines;
        for (const auto& text : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            const auto fields = juce::StringArray::fromTokens (text, "\t", "");
            if (fields.size() >= 4)
                lines.push_back ({fields[0].getDoubleValue(), fields[1], fields[2], fields[3].getDoubleValue()});
        }
        return lines;
    }

    bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
    {
        for (int waited = 0; waited < timeoutMilliseconds; waited += 100)
        {
            if (condition())
                return true;
            juce::Thread::sleep (100);
        }
        return condition();
    }

    /** What the runs of one product showed. */
    struct Observations
    {
        juce::String skipped, failure; // why the runs did not happen or broke off
        juce::String notes;            // the hosts' outputs, for failure messages

        std::vector<LogLine> log;
        bool automatedBeforeFirstPicture = false;
        juce::Image opened, automated;

        bool savedFileAppeared = false, savedFileRemoved = false;
        juce::Image saved, modified, loaded;
        double valueSaved = -1, valueAfterLoad = -1;

        juce::Image beforeFailure, afterFailure;

        juce::Colour darkBackground, lightBackground;
        Area draggedBounds;
        bool firstClosed = false;
        std::vector<int> leftByFirst;

        Area reopenedBounds;
        juce::Colour reopenedBackground;
        bool reopenedClosed = false;
        std::vector<int> leftByReopened;
    };

    juce::File presetFile (const juce::File& home, const Product& product, const juce::String& name)
    {
        return home.getChildFile (".config/Kestrune")
            .getChildFile (product.productName)
            .getChildFile ("Presets")
            .getChildFile (name + ".xml");
    }

    /** The names in a preset folder: where typing went wrong, the name the page received. */
    juce::String presetFiles (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml"))
            names.add ("'" + entry.getFile().getFileName() + "'");
        return names.isEmpty() ? juce::String ("nothing") : names.joinIntoString (", ");
    }

    std::optional<double> lastValueOf (const std::vector<LogLine>& log, const juce::String& parameter)
    {
        std::optional<double> value;
        for (const auto& line : log)
            if (line.parameter == parameter && line.kind == "value")
                value = line.value;
        return value;
    }

    /** The first run: everything up to closing with the state saved. Returns early, with `failure`, when a step
        that later ones need does not happen. */
    void runFirst (const Product& product, const juce::File& home, Observations& seen)
    {
        const auto log = home.getChildFile ("parameters.log");
        RealEditor editor (home, juce::File (product.bundlePath), product.productName,
                           {"--log-parameters", log.getFullPathName(), "--automate", automation, "--save-state",
                            home.getChildFile ("state.bin").getFullPathName()});
        const auto finish = [&] (const juce::String& failure)
        {
            seen.failure = failure;
            seen.firstClosed = editor.close();
            seen.leftByFirst = editor.leftBehind();
            seen.notes << "first run:\n" << editor.describe();
            seen.log = readLog (log);
        };
        if (! editor.isOpen())
            return finish ("the editor did not open");

        // Automation, seen on the screen: the picture before it must be taken before the log shows it.
        seen.opened = editor.screenshot();
        seen.automatedBeforeFirstPicture = lastValueOf (readLog (log), "mix").has_value();

        // A knob dragged 60 px up in ten moves.
        editor.drag (firstKnob, firstKnob - Point (0, 60), 10);
        if (! waitFor ([&] { return lastValueOf (readLog (log), "mix").has_value(); }, 30000))
            return finish ("the automation did not reach the log");
        juce::Thread::sleep (500);
        seen.automated = editor.screenshot();
        seen.valueSaved = lastValueOf (readLog (log), product.firstKnobParameter).value_or (-1);

        // Saved under a name that is not ASCII, through the save dialog.
        const auto saved = presetFile (home, product, nonAsciiName());
        editor.click (savePreset);
        editor.type (nonAsciiName());
        editor.key ("Return");
        seen.savedFileAppeared = waitFor ([&] { return saved.existsAsFile(); });
        if (! seen.savedFileAppeared)
            return finish ("the preset was not saved as " + saved.getFileName() +
                           "; the folder holds: " + presetFiles (saved.getParentDirectory()));
        seen.saved = editor.screenshot();

        // Changed, then loaded back from the list.
        editor.drag (firstKnob, firstKnob + Point (0, 40), 8);
        seen.modified = editor.screenshot();
        editor.click (presetName);
        editor.click ({presetRowX, userPresetRowY});
        juce::Thread::sleep (500);
        seen.loaded = editor.screenshot();
        seen.valueAfterLoad = lastValueOf (readLog (log), product.firstKnobParameter).value_or (-1);

        // Deleted from the list, with the confirmation.
        editor.click (presetName);
        editor.click ({presetTrashX, userPresetRowY});
        editor.click (confirmDelete);
        seen.savedFileRemoved = waitFor ([&] { return ! saved.existsAsFile(); });
        editor.key ("Escape"); // the list stays open after a deletion

        // A preset whose file goes while the list shows it: loading it fails, and the page says so.
        const auto vanishing = presetFile (home, product, "Vanishing");
        editor.click (savePreset);
        editor.type ("Vanishing");
        editor.key ("Return");
        if (! waitFor ([&] { return vanishing.existsAsFile(); }))
            return finish ("the second preset was not saved");
        editor.click (presetName);
        vanishing.deleteFile();
        seen.beforeFailure = editor.screenshot();
        editor.click ({presetRowX, userPresetRowY});
        seen.afterFailure = editor.screenshot();

        // The light theme from the menu, and a larger window from the corner.
        seen.darkBackground = commonestColour (seen.opened, seen.opened.getBounds());
        editor.click (menuButton);
        editor.click (lightTheme);
        editor.key ("Escape");
        const auto light = editor.screenshot();
        seen.lightBackground = commonestColour (light, light.getBounds());
        editor.drag (resizeCorner, resizeCorner + cornerDrag, 8);
        juce::Thread::sleep (500);
        seen.draggedBounds = editor.windowBounds();
        finish ({});
    }

    void runReopened (const Product& product, const juce::File& home, Observations& seen)
    {
        RealEditor editor (home, juce::File (product.bundlePath), product.productName,
                           {"--preset", home.getChildFile ("state.bin").getFullPathName()});
        if (editor.isOpen())
        {
            seen.reopenedBounds = editor.windowBounds();
            const auto picture = editor.screenshot();
            seen.reopenedBackground = commonestColour (picture, picture.getBounds());
        }
        seen.reopenedClosed = editor.close();
        seen.leftByReopened = editor.leftBehind();
        seen.notes << "reopened run:\n" << editor.describe();
    }

    /** The runs of a product, made once for all its tests. */
    const Observations& observe (const Product& product)
    {
        static std::map<juce::String, Observations> made;
        static std::map<juce::String, std::unique_ptr<ScratchFolder>> homes;
        if (const auto known = made.find (product.key); known != made.end())
            return known->second;

        auto& seen = made[product.key];
        if (const auto missing = missingDisplayTools(); missing.isNotEmpty())
        {
            seen.skipped = "not installed: " + missing;
            return seen;
        }
        auto& home = homes[product.key] = std::make_unique<ScratchFolder>();
        runFirst (product, home->file ({}), seen);
        if (seen.failure.isEmpty())
            runReopened (product, home->file ({}), seen);
        return seen;
    }
} // namespace

class SingleEffectEditor : public ::testing::TestWithParam<Product>
{
protected:
    void SetUp() override
    {
        seen = &observe (GetParam());
        if (seen->skipped.isNotEmpty())
            GTEST_SKIP() << seen->skipped;
    }

    [[nodiscard]] std::string notes() const { return seen->notes.toStdString(); }

    const Observations* seen = nullptr;
};

TEST_P (SingleEffectEditor, RunsToTheEndAndLeavesNoProcessBehind)
{
    EXPECT_EQ (seen->failure, "") << notes();
    EXPECT_TRUE (seen->firstClosed) << notes();
    EXPECT_TRUE (seen->reopenedClosed) << notes();
    EXPECT_TRUE (seen->leftByFirst.empty()) << seen->leftByFirst.size() << " processes outlived the first run";
    EXPECT_TRUE (seen->leftByReopened.empty()) << seen->leftByReopened.size() << " processes outlived the second";
}

TEST_P (SingleEffectEditor, DraggingAKnobIsOneGestureWithMovingValues)
{
    const juce::String id = GetParam().firstKnobParameter;
    std::vector<LogLine> gesture;
    for (const auto& line : seen->log)
    {
        if (line.parameter == id && line.kind == "begin" && gesture.empty())
            gesture.push_back (line);
        else if (! gesture.empty() && gesture.back().kind != "end" && line.parameter == id)
            gesture.push_back (line);
    }
    ASSERT_GE (gesture.size(), 4u) << "no gesture on " << id << "\n" << notes();
    EXPECT_EQ (gesture.back().kind, "end") << notes();
    std::vector<double> values;
    for (size_t i = 1; i + 1 < gesture.size(); ++i)
    {
        EXPECT_EQ (gesture[i].kind, "value") << "a second begin or end inside the drag\n" << notes();
        values.push_back (gesture[i].value);
    }
    // Ten moves upward: the value climbs in several steps, each higher than the last, and it keeps its times.
    EXPECT_GE (values.size(), 3u) << notes();
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GT (values[i], values[i - 1]) << notes();
    for (size_t i = 1; i < gesture.size(); ++i)
        EXPECT_GE (gesture[i].milliseconds, gesture[i - 1].milliseconds);
    // 60 px of a 180 px travel is a third of the range; the first move only opens the gesture.
    EXPECT_NEAR (values.back() - gesture.front().value, 60.0 / 180, 0.07) << notes();
}

TEST_P (SingleEffectEditor, AutomationMovesTheKnobOnTheScreen)
{
    ASSERT_TRUE (seen->opened.isValid() && seen->automated.isValid()) << notes();
    EXPECT_FALSE (seen->automatedBeforeFirstPicture) << "the page showed only after the automation time";
    // The mix knob's arc, pointer and value text change; the level knob beside it does not.
    EXPECT_GT (changedShare (seen->opened, seen->automated, mixKnobArea), 0.05);
    EXPECT_LT (changedShare (seen->opened, seen->automated, levelKnobArea), 0.005);
    EXPECT_NEAR (lastValueOf (seen->log, "mix").value_or (-1), 0.9, 1e-3);
}

TEST_P (SingleEffectEditor, APresetWithANonAsciiNameIsSavedLoadedAndDeletedThroughThePresetBar)
{
    EXPECT_TRUE (seen->savedFileAppeared) << notes();
    ASSERT_TRUE (seen->saved.isValid() && seen->modified.isValid() && seen->loaded.isValid()) << notes();
    // The knob shows the change, and after loading it shows the saved sound again.
    EXPECT_GT (changedShare (seen->saved, seen->modified, firstKnobArea), 0.05);
    EXPECT_LT (changedShare (seen->saved, seen->loaded, firstKnobArea), 0.01);
    EXPECT_NEAR (seen->valueAfterLoad, seen->valueSaved, 1e-3) << notes();
    EXPECT_TRUE (seen->savedFileRemoved) << notes();
}

TEST_P (SingleEffectEditor, LoadingAPresetWhoseFileWentShowsTheFailure)
{
    ASSERT_TRUE (seen->beforeFailure.isValid() && seen->afterFailure.isValid()) << notes();
    // The message appears at the foot of the page in the alert colour.
    EXPECT_GT (changedShare (seen->beforeFailure, seen->afterFailure, toastArea), 0.3);
    const auto toast = commonestColour (seen->afterFailure, toastArea);
    EXPECT_GT (toast.getRed(), toast.getGreen() + 60) << toast.toDisplayString (false);
}

TEST_P (SingleEffectEditor, SizeAndThemeSurviveClosingAndReopening)
{
    EXPECT_NE (seen->lightBackground, seen->darkBackground);
    // Wider by the drag; taller in the design's proportion.
    EXPECT_NEAR (seen->draggedBounds.getWidth(), 206 + cornerDrag.x, 2) << notes();
    EXPECT_NEAR (seen->draggedBounds.getHeight(), seen->draggedBounds.getWidth() * 624.0 / 206, 3) << notes();

    EXPECT_EQ (seen->reopenedBounds.getWidth(), seen->draggedBounds.getWidth()) << notes();
    EXPECT_EQ (seen->reopenedBounds.getHeight(), seen->draggedBounds.getHeight()) << notes();
    EXPECT_EQ (seen->reopenedBackground, seen->lightBackground) << notes();
}

INSTANTIATE_TEST_SUITE_P (SingleEffects, SingleEffectEditor, ::testing::ValuesIn (products),
                          [] (const auto& test) { return std::string (test.param.key); });
} // namespace kestrune::test
