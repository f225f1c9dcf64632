// Each single effect's real editor with its real processor, driven as a person would: the pointer and the
// keyboard through the X server, what shows read back from the screen, what the host hears from the parameter
// log it writes. One run per product goes through a knob drag, automation, the preset bar and the menu and
// closes with the state saved; a second run reopens from that state. Pasquin's two editions go through the same
// runs; their knob drag, size and theme are checked with their own tests, so only automation, presets and failures
// are judged here, all of which both editions' pages offer.
//
// Positions are the pages' at their design sizes (206 x 624 for the single effects, 910 x 651 for Talvik,
// 1223 x 667 for Pasquin, 990 x 563 for Mirrel), measured from screenshots of them.
#include "RealEditor.h"
#include "tests/host/HostProcess.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace kestrune::test
{
namespace
{
    using Point = juce::Point<int>;
    using Area = juce::Rectangle<int>;

    /** Where a page's controls are, at its design size. */
    struct Layout
    {
        Point designSize;
        Point presetName, savePreset, menuButton, lightTheme, confirmDelete, resizeCorner;
        // The list opens scrolled to the current preset, which (a user's, after all the factory ones) is its last
        // row. The trash is clicked left of its centre: the list's scrollbar overlays the button's right half and
        // takes the clicks there.
        int presetRowX, presetTrashX, userPresetRowY;
        Point firstKnob;
        Area firstKnobArea; // dial and value text
        Area mixKnobArea, levelKnobArea;
        Area toastArea;
    };

    // The single effects' narrow page: the same chrome and bottom row on all three.
    const Layout narrowPage{
        .designSize = {206, 624},
        .presetName = {70, 52},
        .savePreset = {160, 52},
        .menuButton = {186, 20},
        .lightTheme = {83, 115},
        .confirmDelete = {162, 345},
        .resizeCorner = {199, 617},
        .presetRowX = 60,
        .presetTrashX = 174,
        .userPresetRowY = 583,
        .firstKnob = {40, 243},
        .firstKnobArea = {18, 222, 44, 58},
        .mixKnobArea = {16, 538, 54, 64},
        .levelKnobArea = {148, 545, 40, 67},
        .toastArea = {12, 588, 182, 20},
    };

    // Talvik's wide page: the knob dragged is the delay's feedback, the automated one the delay's mix, with the
    // delay's level beside it.
    const Layout talvikPage{
        .designSize = {910, 651},
        .presetName = {250, 20},
        .savePreset = {420, 20},
        .menuButton = {889, 20},
        .lightTheme = {435, 115},
        .confirmDelete = {508, 358},
        .resizeCorner = {903, 644},
        .presetRowX = 400,
        .presetTrashX = 524,
        .userPresetRowY = 584,
        .firstKnob = {572, 236},
        .firstKnobArea = {548, 215, 50, 70},
        .mixKnobArea = {436, 556, 60, 82},
        .levelKnobArea = {536, 566, 52, 72},
        .toastArea = {542, 614, 352, 24},
    };

    // Pasquin's page on the Init song: the knob dragged is the generator's variation, the one automated the
    // player's swing, with the gate beside it. Its own preset list holds the factory songs by style, then the user's.
    const Layout pasquinPage{
        .designSize = {1223, 667},
        .presetName = {250, 20},
        .savePreset = {433, 20},
        .menuButton = {1202, 20},
        .lightTheme = {591, 115},
        .confirmDelete = {665, 367},
        .resizeCorner = {1216, 660},
        .presetRowX = 560,
        .presetTrashX = 681,
        .userPresetRowY = 584,
        .firstKnob = {1155, 163},
        .firstKnobArea = {1130, 143, 50, 56},
        .mixKnobArea = {1112, 486, 44, 54},
        .levelKnobArea = {1160, 486, 44, 54},
        .toastArea = {855, 630, 352, 24},
    };

    // Pasquin Free's page lacks the pattern row, the history, mutation, the palette and the clip: its preset bar
    // is wider, the generator's knobs sit higher for the missing styles, and the player's panel with them. The
    // dialogs, the list, the menu and the toast are where the full edition has them.
    const Layout pasquinFreePage = []
    {
        auto free = pasquinPage;
        free.presetName = {280, 20};
        free.savePreset = {465, 20};
        free.firstKnob = {1155, 139};
        free.firstKnobArea = {1130, 119, 50, 56};
        free.mixKnobArea = {1112, 428, 44, 54};
        free.levelKnobArea = {1160, 428, 44, 54};
        return free;
    }();

    // Mirrel's wide page: the knob dragged is the grains' size, the one automated the output level, with the
    // grains' level beside it. The Light choice is clicked at its left, where the menu's coming changes the most
    // (the menu's surface hardly differs from the grain field under it). The page is short, so the preset list
    // ends at its foot (y 551) with the user's preset as its last row.
    const Layout mirrelPage{
        .designSize = {990, 563},
        .presetName = {250, 20},
        .savePreset = {419, 20},
        .menuButton = {968, 20},
        .lightTheme = {458, 117},
        .confirmDelete = {549, 315},
        .resizeCorner = {983, 556},
        .presetRowX = 440,
        .presetTrashX = 564,
        .userPresetRowY = 531,
        .firstKnob = {45, 105},
        .firstKnobArea = {20, 82, 52, 66},
        .mixKnobArea = {912, 460, 48, 56},
        .levelKnobArea = {838, 460, 50, 56},
        .toastArea = {642, 530, 330, 18},
    };

    struct Product
    {
        const char* key;
        const char* productName;
        const char* bundlePath;
        const char* firstKnobParameter; // the knob dragged, in the engine the page opens on
        const char* mixParameter;       // the knob automated
        const char* automatedTo;        // in the parameter's own units: 90 % of its range
        const char* presetName;         // UTF-8, typed into the save dialog
        const Layout* layout;
        // Silence in place of the host's demo phrase: a page that moves with the sound (Mirrel's grain field) would
        // not hold still under its dialogs, and a picture that never steadies cannot tell a dialog's going.
        bool silentInput = false;
    };

    void PrintTo (const Product& product, std::ostream* out)
    {
        *out << product.key;
    }

    const char* const snowName = "Åsa — Ünïcødé 雪";
    const Product singleEffects[] = {
        {"modulation", "Kestrune Modulation", KESTRUNE_MODULATION_BUNDLE, "trem.amount", "mix", "90", snowName,
         &narrowPage},
        {"glitchen", "Kestrune Glitchen", KESTRUNE_GLITCHEN_BUNDLE, "ring.freq", "mix", "90", snowName, &narrowPage},
        {"reverb", "Kestrune Reverb", KESTRUNE_REVERB_BUNDLE, "studio.decay", "mix", "90", snowName, &narrowPage},
    };
    const Product talvik[] = {
        {"talvik", "Kestrune Talvik", KESTRUNE_TALVIK_BUNDLE, "dly.fb", "dly.mix", "90", "Åsa — Ünïcødé", &talvikPage},
    };

    const Product mirrel[] = {
        {"mirrel", "Kestrune Mirrel", KESTRUNE_MIRREL_BUNDLE, "size", "level", "8.4", "Åsa — Ünïcødé", &mirrelPage,
         true},
    };

    const Product pasquin[] = {
        {"pasquin", "Kestrune Pasquin", KESTRUNE_PASQUIN_BUNDLE, "variation", "swing", "0.9", "Åsa — Ünïcødé",
         &pasquinPage},
        {"pasquin_free", "Kestrune Pasquin Free", KESTRUNE_PASQUIN_FREE_BUNDLE, "variation", "swing", "0.9",
         "Åsa — Ünïcødé", &pasquinFreePage},
    };

    // The mix knob goes to 90 % ten seconds after the editor opened: after the page shows, before the presets
    // start.
    constexpr double automationSeconds = 10;

    juce::String automationOf (const Product& product)
    {
        return juce::String (product.mixParameter) + "=" + product.automatedTo + "@" + juce::String (automationSeconds);
    }

    // The corner drag: 60 px right and 80 down; the editor keeps the design's shape.
    const Point cornerDrag{60, 80};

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

    int gestureLines (const juce::File& log, const juce::String& parameter, const juce::String& kind)
    {
        const auto lines = readLog (log);
        return static_cast<int> (std::count_if (lines.begin(), lines.end(),
                                                [&] (const LogLine& line)
                                                { return line.parameter == parameter && line.kind == kind; }));
    }

    int gestureBegins (const juce::File& log, const juce::String& parameter)
    {
        return gestureLines (log, parameter, "begin");
    }

    int gestureEnds (const juce::File& log, const juce::String& parameter)
    {
        return gestureLines (log, parameter, "end");
    }

    // A popup shows when this share of the window changes: a dialog darkens the page around it.
    constexpr double popupShare = 0.04;

    /** The first run's steps, each of which waits until the page shows what the step did: on a loaded machine the
        page may take seconds to answer a click, and a key sent before a dialog has its focus is lost. */
    class FirstRun
    {
    public:
        FirstRun (RealEditor& e, const Product& p, const juce::File& parameterLog, Observations& observed)
            : editor (e)
            , product (p)
            , page (*p.layout)
            , log (parameterLog)
            , seen (observed)
        {
        }

        /** Drags a knob by `rise` pixels (up when positive) and waits until the page has ended the gesture. */
        bool dragKnob (int rise, int steps)
        {
            // The knob is painted with its value first. A page that has just shown may still be wiring its
            // controls to the processor: a drag that left no gesture at all is made once more.
            editor.waitForPicture ("the knob", page.firstKnobArea, [] (const juce::Image&) { return true; });
            const auto ends = gestureEnds (log, product.firstKnobParameter);
            const auto begins = gestureBegins (log, product.firstKnobParameter);
            for (int attempt = 1; attempt <= 2; ++attempt)
            {
                editor.drag (page.firstKnob, page.firstKnob - Point (0, rise), steps);
                if (waitUntil ([&] { return gestureEnds (log, product.firstKnobParameter) > ends; }))
                    return true;
                if (gestureBegins (log, product.firstKnobParameter) > begins)
                    return false; // begun and never ended: a fault, not a page that was not ready
                seen.notes << "the drag on " << product.firstKnobParameter << ", attempt " << attempt
                           << ", left no gesture\n";
            }
            return false;
        }

        /** Clicks a button that opens a popup; the picture once the popup shows and its `middle` is painted. */
        juce::Image openPopup (const juce::String& what, Point button, Area middle)
        {
            const auto before = editor.screenshot();
            editor.click (button);
            return editor.waitForPicture (what, middle,
                                          [&] (const juce::Image& now)
                                          { return changedShare (before, now, whole()) > popupShare; });
        }

        /** Waits until the popup in the picture has gone: the veil's going changes the window as much as its
            coming did. */
        bool waitUntilGone (const juce::Image& withPopup, Area middle, int timeoutMilliseconds = 20000)
        {
            return editor
                .waitForPicture (
                    "the page without its popup", middle,
                    [&] (const juce::Image& now) { return changedShare (withPopup, now, whole()) > popupShare; },
                    timeoutMilliseconds)
                .isValid();
        }

        /** Closes the popup on top with Escape; pressed once more when nothing closed (a key that came while the
            popup was still taking its focus). */
        bool closePopup (Area middle)
        {
            for (int attempt = 1; attempt <= 2; ++attempt)
            {
                const auto open = editor.screenshot();
                editor.key ("Escape");
                if (waitUntilGone (open, middle, 5000))
                    return true;
            }
            return false;
        }

        /** Saves the sound under a name through the save dialog. A dialog that missed its keys after all is
            closed, whatever it saved goes (the folder holds no other preset of the run at this point, and the list
            is to hold the run's presets only), and the save is tried again. */
        bool savePreset (const juce::String& name)
        {
            const auto file = presetFile (name);
            const auto folder = file.getParentDirectory();
            for (int attempt = 1; attempt <= 3; ++attempt)
            {
                if (const auto dialog = openPopup ("the save dialog", page.savePreset, dialogMiddle());
                    dialog.isValid())
                {
                    editor.type (name);
                    editor.key ("Return");
                    if (waitUntil ([&] { return file.existsAsFile(); }, 15000))
                        return waitUntilGone (dialog, dialogMiddle());
                }
                seen.notes << "saving '" << name << "', attempt " << attempt << ", left " << presetFiles (folder)
                           << "\n";
                closePopup (dialogMiddle());
                for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml"))
                    entry.getFile().deleteFile();
            }
            return false;
        }

        [[nodiscard]] juce::File presetFile (const juce::String& name) const
        {
            return kestrune::test::presetFile (home(), product, name);
        }

        /** The window, and the middles of a centred dialog and of the list under the header. */
        [[nodiscard]] Area whole() const { return {0, 0, page.designSize.x, page.designSize.y}; }
        [[nodiscard]] Area dialogMiddle() const { return Area (200, 60).withCentre (page.designSize / 2); }
        [[nodiscard]] Area listMiddle() const { return Area (120, 300).withCentre ({page.designSize.x / 2, 300}); }

    private:
        [[nodiscard]] juce::File home() const { return log.getParentDirectory(); }

        RealEditor& editor;
        const Product& product;
        const Layout& page;
        const juce::File log;
        Observations& seen;
    };

    /** Two seconds of stereo silence as a WAV file in the folder, and the host arguments that play it. */
    juce::StringArray silentInputIn (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("silence.wav");
        juce::AudioBuffer<float> silence (2, 96000);
        silence.clear();
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return {};
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), 48000.0, 2, 16, juce::StringPairArray(), 0));
        if (writer == nullptr)
            return {};
        stream.release(); // the writer owns it now
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        return {"--editor", file.getFullPathName()};
    }

    /** The first run: everything up to closing with the state saved. Returns early, with `failure`, when a step
        that later ones need does not happen. */
    void runFirst (const Product& product, const juce::File& home, Observations& seen)
    {
        const auto& page = *product.layout;
        const auto mix = juce::String (product.mixParameter);
        const auto knob = juce::String (product.firstKnobParameter);
        const auto name = juce::String::fromUTF8 (product.presetName);
        const auto log = home.getChildFile ("parameters.log");
        juce::StringArray arguments{"--log-parameters", log.getFullPathName(),
                                    "--automate",       automationOf (product),
                                    "--save-state",     home.getChildFile ("state.bin").getFullPathName()};
        if (product.silentInput)
            arguments.addArray (silentInputIn (home));
        RealEditor editor (home, juce::File (product.bundlePath), product.productName, arguments);
        FirstRun run (editor, product, log, seen);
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
        seen.automatedBeforeFirstPicture = lastValueOf (readLog (log), mix).has_value();

        // A knob dragged 60 px up in ten moves.
        if (! run.dragKnob (60, 10))
            return finish ("the knob's drag did not end in the log");
        if (! waitUntil ([&] { return lastValueOf (readLog (log), mix).has_value(); }, 30000))
            return finish ("the automation did not reach the log");
        seen.automated = editor.waitForPicture ("the automated knob", page.mixKnobArea,
                                                [&] (const juce::Image& now)
                                                { return changedShare (seen.opened, now, page.mixKnobArea) > 0.05; });
        seen.valueSaved = lastValueOf (readLog (log), knob).value_or (-1);

        // Saved under a name that is not ASCII, through the save dialog.
        const auto saved = run.presetFile (name);
        seen.savedFileAppeared = run.savePreset (name);
        if (! seen.savedFileAppeared)
            return finish ("the preset was not saved as " + saved.getFileName() +
                           "; the folder holds: " + presetFiles (saved.getParentDirectory()));
        seen.saved = editor.waitForPicture ("the page after saving", page.firstKnobArea,
                                            [] (const juce::Image&) { return true; });

        // Changed, then loaded back from the list.
        if (! run.dragKnob (-40, 8))
            return finish ("the second drag did not end in the log");
        seen.modified = editor.waitForPicture ("the changed knob", page.firstKnobArea,
                                               [&] (const juce::Image& now)
                                               { return changedShare (seen.saved, now, page.firstKnobArea) > 0.02; });
        if (! run.openPopup ("the preset list", page.presetName, run.listMiddle()).isValid())
            return finish ("the preset list did not open");
        editor.click ({page.presetRowX, page.userPresetRowY});
        // A load may take a while (with Pasquin, a whole song): the value first, then the paint.
        waitUntil (
            [&]
            {
                const auto now = lastValueOf (readLog (log), knob);
                return now && std::abs (*now - seen.valueSaved) < 1e-3;
            });
        seen.loaded = editor.waitForPicture ("the loaded knob", page.firstKnobArea,
                                             [&] (const juce::Image& now)
                                             { return changedShare (seen.saved, now, page.firstKnobArea) < 0.01; });
        seen.valueAfterLoad = lastValueOf (readLog (log), knob).value_or (-1);

        // Deleted from the list, with the confirmation.
        const auto list = run.openPopup ("the preset list", page.presetName, run.listMiddle());
        if (! list.isValid())
            return finish ("the preset list did not open for the deletion");
        editor.click ({page.presetTrashX, page.userPresetRowY});
        if (! editor
                  .waitForPicture ("the delete confirmation", run.dialogMiddle(),
                                   [&] (const juce::Image& now)
                                   { return changedShare (list, now, run.dialogMiddle()) > 0.05; })
                  .isValid())
            return finish ("the delete confirmation did not show");
        editor.click (page.confirmDelete);
        seen.savedFileRemoved = waitUntil ([&] { return ! saved.existsAsFile(); });
        if (! run.closePopup (run.listMiddle())) // the list stays open after a deletion
            return finish ("the preset list did not close");

        // A preset whose file goes while the list shows it: loading it fails, and the page says so.
        if (! run.savePreset ("Vanishing"))
            return finish ("the second preset was not saved");
        seen.beforeFailure = run.openPopup ("the preset list", page.presetName, run.listMiddle());
        if (! seen.beforeFailure.isValid())
            return finish ("the preset list did not open for the failure");
        run.presetFile ("Vanishing").deleteFile();
        editor.click ({page.presetRowX, page.userPresetRowY});
        seen.afterFailure = editor.waitForPicture (
            "the failure's message", page.toastArea,
            [&] (const juce::Image& now) { return changedShare (seen.beforeFailure, now, page.toastArea) > 0.3; });

        // The light theme from the menu, and a larger window from the corner.
        seen.darkBackground = commonestColour (seen.opened, seen.opened.getBounds());
        const auto light = chooseLightTheme (editor, page.menuButton, page.lightTheme);
        seen.lightBackground = light.isValid() ? commonestColour (light, light.getBounds()) : juce::Colour();
        editor.drag (page.resizeCorner, page.resizeCorner + cornerDrag, 8);
        seen.draggedBounds = editor.settledBounds (run.whole());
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

class ProductEditor : public ::testing::TestWithParam<Product>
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

/** The checks of the knob drag and of the size and theme, for the pages whose own tests do not make them. */
class ProductEditorDragAndSize : public ProductEditor
{
};

TEST_P (ProductEditor, RunsToTheEndAndLeavesNoProcessBehind)
{
    EXPECT_EQ (seen->failure, "") << notes();
    EXPECT_TRUE (seen->firstClosed) << notes();
    EXPECT_TRUE (seen->reopenedClosed) << notes();
    EXPECT_TRUE (seen->leftByFirst.empty()) << seen->leftByFirst.size() << " processes outlived the first run";
    EXPECT_TRUE (seen->leftByReopened.empty()) << seen->leftByReopened.size() << " processes outlived the second";
}

TEST_P (ProductEditorDragAndSize, DraggingAKnobIsOneGestureWithMovingValues)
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

TEST_P (ProductEditor, AutomationMovesTheKnobOnTheScreen)
{
    ASSERT_TRUE (seen->opened.isValid() && seen->automated.isValid()) << notes();
    EXPECT_FALSE (seen->automatedBeforeFirstPicture) << "the page showed only after the automation time";
    // The mix knob's arc, pointer and value text change; the level knob beside it does not.
    EXPECT_GT (changedShare (seen->opened, seen->automated, GetParam().layout->mixKnobArea), 0.05);
    EXPECT_LT (changedShare (seen->opened, seen->automated, GetParam().layout->levelKnobArea), 0.005);
    EXPECT_NEAR (lastValueOf (seen->log, GetParam().mixParameter).value_or (-1), 0.9, 1e-3);
}

TEST_P (ProductEditor, APresetWithANonAsciiNameIsSavedLoadedAndDeletedThroughThePresetBar)
{
    EXPECT_TRUE (seen->savedFileAppeared) << notes();
    ASSERT_TRUE (seen->saved.isValid() && seen->modified.isValid() && seen->loaded.isValid()) << notes();
    // The knob shows the change (its arc and value text; a small knob's share is small), and after loading it
    // shows the saved sound again.
    EXPECT_GT (changedShare (seen->saved, seen->modified, GetParam().layout->firstKnobArea), 0.02);
    EXPECT_LT (changedShare (seen->saved, seen->loaded, GetParam().layout->firstKnobArea), 0.01);
    EXPECT_NEAR (seen->valueAfterLoad, seen->valueSaved, 1e-3) << notes();
    EXPECT_TRUE (seen->savedFileRemoved) << notes();
}

TEST_P (ProductEditor, LoadingAPresetWhoseFileWentShowsTheFailure)
{
    ASSERT_TRUE (seen->beforeFailure.isValid() && seen->afterFailure.isValid()) << notes();
    // The message appears at the foot of the page in the alert colour.
    EXPECT_GT (changedShare (seen->beforeFailure, seen->afterFailure, GetParam().layout->toastArea), 0.3);
    const auto toast = commonestColour (seen->afterFailure, GetParam().layout->toastArea);
    EXPECT_GT (toast.getRed(), toast.getGreen() + 60) << toast.toDisplayString (false);
}

TEST_P (ProductEditorDragAndSize, SizeAndThemeSurviveClosingAndReopening)
{
    EXPECT_NE (seen->lightBackground, seen->darkBackground);
    // Grown by the drag along the side it lengthens more (the narrow page's width, the wide page's height), the
    // other side in the design's proportion.
    const auto design = GetParam().layout->designSize.toDouble();
    const auto scale = std::max ((design.x + cornerDrag.x) / design.x, (design.y + cornerDrag.y) / design.y);
    EXPECT_NEAR (seen->draggedBounds.getWidth(), design.x * scale, 2) << notes();
    EXPECT_NEAR (seen->draggedBounds.getHeight(), design.y * scale, 3) << notes();

    EXPECT_EQ (seen->reopenedBounds.getWidth(), seen->draggedBounds.getWidth()) << notes();
    EXPECT_EQ (seen->reopenedBounds.getHeight(), seen->draggedBounds.getHeight()) << notes();
    EXPECT_EQ (seen->reopenedBackground, seen->lightBackground) << notes();
}

const auto productKey = [] (const auto& test) { return std::string (test.param.key); };
INSTANTIATE_TEST_SUITE_P (SingleEffects, ProductEditor, ::testing::ValuesIn (singleEffects), productKey);
INSTANTIATE_TEST_SUITE_P (Talvik, ProductEditor, ::testing::ValuesIn (talvik), productKey);
INSTANTIATE_TEST_SUITE_P (Pasquin, ProductEditor, ::testing::ValuesIn (pasquin), productKey);
INSTANTIATE_TEST_SUITE_P (SingleEffects, ProductEditorDragAndSize, ::testing::ValuesIn (singleEffects), productKey);
INSTANTIATE_TEST_SUITE_P (Talvik, ProductEditorDragAndSize, ::testing::ValuesIn (talvik), productKey);
INSTANTIATE_TEST_SUITE_P (Mirrel, ProductEditor, ::testing::ValuesIn (mirrel), productKey);
INSTANTIATE_TEST_SUITE_P (Mirrel, ProductEditorDragAndSize, ::testing::ValuesIn (mirrel), productKey);

namespace
{
    // The tuner opens from the header's button under it; its note (a letter with the octave beside it, low) shows
    // in the popup's top row.
    const Point tunerButton{836, 20};
    const Area tunerNoteArea{400, 74, 110, 46};

    /** What the tuner's note shows while a steady sine plays into the plug-in. The reference pictures are the
        note area as the tuner showed it for 440 Hz ("A" and "4") and for 466.16 Hz, a semitone above, checked by
        eye. When one is missing the test fails, and the run leaves what it saw in the working folder, for a
        person to look at and keep as the reference. */
    struct TunerReading
    {
        juce::String failure, notes;
        juce::Image note;
    };

    TunerReading readTuner (double hz)
    {
        TunerReading reading;
        ScratchFolder home;
        const auto tone = home.file ("tone.wav");
        // Four seconds at -6 dBFS, looped by the host: the tuner sees a steady note from the start.
        const auto made = runProcess ({findProgram ("sox").getFullPathName(), "-n", "-r", "48000", "-c", "2",
                                       tone.getFullPathName(), "synth", "4", "sine", juce::String (hz), "vol", "0.5"});
        if (! made.finished || made.exitCode != 0 || ! tone.existsAsFile())
        {
            reading.failure = "sox made no tone: " + made.output;
            return reading;
        }
        RealEditor editor (home.file ({}), juce::File (KESTRUNE_TALVIK_BUNDLE), "Kestrune Talvik",
                           {"--editor", tone.getFullPathName()});
        if (editor.isOpen())
        {
            editor.click (tunerButton);
            juce::Thread::sleep (2000); // the detector settles and the page draws its reading
            reading.note = editor.screenshot (tunerNoteArea);
        }
        else
            reading.failure = "the editor did not open";
        editor.close();
        reading.notes = editor.describe();
        return reading;
    }

    juce::Image referenceNote (const juce::String& name, const juce::Image& seen)
    {
        const auto file = juce::File (KESTRUNE_EDITOR_REFERENCES).getChildFile (name);
        if (! file.existsAsFile() && seen.isValid())
        {
            juce::PNGImageFormat png;
            juce::FileOutputStream out (juce::File::getCurrentWorkingDirectory().getChildFile (name));
            if (out.openedOk())
                png.writeImageToStream (seen, out);
        }
        return juce::ImageFileFormat::loadFrom (file);
    }
} // namespace

TEST (TalvikTuner, ReadsA440ToneAsA4InTheEditor)
{
    if (const auto missing = missingDisplayTools(); missing.isNotEmpty())
        GTEST_SKIP() << "not installed: " << missing;
    if (! findProgram ("sox").existsAsFile())
        GTEST_SKIP() << "not installed: sox";

    const auto a4 = readTuner (440), aSharp4 = readTuner (466.16);
    ASSERT_EQ (a4.failure, "") << a4.notes;
    ASSERT_EQ (aSharp4.failure, "") << aSharp4.notes;
    const auto a4Reference = referenceNote ("tuner-note-440hz.png", a4.note);
    const auto aSharp4Reference = referenceNote ("tuner-note-466hz.png", aSharp4.note);
    ASSERT_TRUE (a4Reference.isValid() && aSharp4Reference.isValid())
        << "a reference picture is missing; the run left what it saw in the working folder";

    const auto whole = a4.note.getBounds();
    // The two notes look different, and each reading looks like its own note and unlike the other.
    EXPECT_GT (changedShare (a4Reference, aSharp4Reference, whole), 0.05);
    EXPECT_LT (changedShare (a4.note, a4Reference, whole), 0.01) << "440 Hz does not read as A4";
    EXPECT_GT (changedShare (a4.note, aSharp4Reference, whole), 0.05);
    EXPECT_LT (changedShare (aSharp4.note, aSharp4Reference, whole), 0.01);
}
} // namespace kestrune::test
