// Mirrel's real editor with its real processor: an LFO route added and a point of the drawn cycle dragged on the
// page, as a person would, then heard in what the host renders from the state the editor saved on closing, and kept
// when the editor opens from that state and saves it again.
//
// Positions are the page's at its design size, 990 x 563, measured from screenshots of its Init sound. The LFO's
// drawn view spans x 336 to 550 and y 372 to 536; its cycle opens with four points, a hump up to +1 at a quarter and
// a dip down to -1 at three quarters.
#include "RealEditor.h"
#include "tests/host/HostProcess.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <span>

namespace kestrune::test
{
namespace
{
    using Point = juce::Point<int>;
    using Area = juce::Rectangle<int>;

    const juce::String pluginName = "Kestrune Mirrel";

    const Point addRoute{665, 381};           // "+ Add" in the LFO's routes
    const Point dryChoice{439, 358};          // "Dry" in the route picker
    const Area routesArea{556, 392, 134, 20}; // the first route's row: the parameter, its amount and its remove button
    const Point dipPoint{496, 528};           // the cycle's point at three quarters, at -1
    const Point raisedPoint{496, 380};        // where it is dragged: +1
    const Area raisedPlace = Area (20, 20).withCentre (raisedPoint);
    const Point restingPlace{610, 545}; // empty floor of the LFO panel, away from every control and tooltip
    const Area wholePage{0, 0, 990, 563};

    // A popup shows when this share of the window changes: it darkens the page around it.
    constexpr double popupShare = 0.04;

    // Everything but the dry tone is kept out of what is measured: the grains' level is off (the delay, which hears
    // the grains alone, falls silent, and the reverb hears the steady dry tone), and the LFO runs free at the rate's
    // middle, a cycle of 1000 ms whatever the tempo.
    const juce::StringArray steadySettings =
        juce::StringArray::fromTokens ("--set grains=0 --set lfosync=Off --set-normalised lforate=0.5", " ", "");
    constexpr double lfoCycleSeconds = 1.0;

    constexpr double sampleRate = 48000;
    constexpr double toneSeconds = 6;
    constexpr double windowSeconds = 0.02; // the level's resolution: a twenty-fifth of a hump of the raised cycle
    constexpr double settleSeconds = 0.5;  // the smoothers' and the reverb's start, left out

    /** How a render's level moves: the loudest window over the quietest, and the lag at which the level's course
        repeats. */
    struct Swing
    {
        double ratio = 0, periodSeconds = 0;
    };

    std::ostream& operator<< (std::ostream& out, const Swing& swing)
    {
        return out << "level ratio " << swing.ratio << ", period " << swing.periodSeconds << " s";
    }

    Swing swingOf (const WavContent& rendered)
    {
        if (rendered.channels.empty())
            return {};
        const auto& left = rendered.channels.front();
        const auto window = static_cast<size_t> (windowSeconds * sampleRate);
        std::vector<double> level;
        for (auto start = static_cast<size_t> (settleSeconds * sampleRate); start + window <= left.size();
             start += window)
            level.push_back (rms (std::span (left).subspan (start, window)));
        if (level.size() < 4)
            return {};
        const auto [quietest, loudest] = std::minmax_element (level.begin(), level.end());
        Swing swing{*loudest / std::max (*quietest, 1e-9), 0};

        // The level's autocorrelation, from a tenth of the LFO's cycle to one and a half cycles: the period is the
        // first peak that comes within a tenth of the strongest (the period's multiples correlate as well).
        const auto mean = std::accumulate (level.begin(), level.end(), 0.0) / static_cast<double> (level.size());
        for (auto& value : level)
            value -= mean;
        std::vector<double> correlation;
        const auto firstLag = static_cast<size_t> (0.1 * lfoCycleSeconds / windowSeconds);
        const auto lastLag = std::min (level.size() / 2, static_cast<size_t> (1.5 * lfoCycleSeconds / windowSeconds));
        for (auto lag = firstLag; lag <= lastLag; ++lag)
        {
            double sum = 0;
            for (size_t i = 0; i + lag < level.size(); ++i)
                sum += level[i] * level[i + lag];
            correlation.push_back (sum / static_cast<double> (level.size() - lag));
        }
        const auto strongest = *std::max_element (correlation.begin(), correlation.end());
        auto first =
            std::find_if (correlation.begin(), correlation.end(), [&] (double c) { return c >= 0.9 * strongest; });
        while (first + 1 != correlation.end() && *(first + 1) > *first)
            ++first;
        swing.periodSeconds =
            static_cast<double> (firstLag + static_cast<size_t> (first - correlation.begin())) * windowSeconds;
        return swing;
    }

    /** Ends the run and checks that it ended cleanly, with nothing it started left running. */
    void closeCleanly (RealEditor& editor)
    {
        EXPECT_TRUE (editor.close()) << editor.describe();
        EXPECT_TRUE (editor.leftBehind().empty()) << editor.leftBehind().size() << " processes outlived the run";
    }

    class MirrelEditor : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (const auto missing = missingDisplayTools(); missing.isNotEmpty())
                GTEST_SKIP() << "not installed: " << missing;
            const auto samples = static_cast<int> (toneSeconds * sampleRate);
            // A steady 440 Hz tone at -12 dBFS in both channels.
            const auto tone = sine (440, sampleRate, samples, 0.25f);
            writeWav (toneFile, {{tone, tone}, sampleRate});
        }

        /** What the host renders from the tone, with the steady settings after the state, if one is given. */
        Swing rendered (const juce::File& state)
        {
            const auto out = home.file ("rendered-" + juce::Uuid().toString() + ".wav");
            juce::StringArray commandLine{findProgram ("env").getFullPathName(), "HOME=" + home.path ({}),
                                          hostProgram().getFullPathName(), bundle.getFullPathName()};
            if (state != juce::File())
                commandLine.addArray ({"--preset", state.getFullPathName()});
            commandLine.addArray (steadySettings);
            commandLine.addArray ({"--render", toneFile.getFullPathName(), out.getFullPathName()});
            const auto result = runProcess (commandLine);
            if (! result.finished || result.exitCode != 0)
            {
                notes << "render failed: " << result.output << "\n";
                return {};
            }
            return swingOf (readWavFile (out));
        }

        /** Opens the editor with the steady settings, saving the state on closing. */
        juce::StringArray editorArguments (const juce::File& saveTo, const juce::File& openFrom = {}) const
        {
            auto arguments = steadySettings;
            arguments.addArray ({"--save-state", saveTo.getFullPathName()});
            if (openFrom != juce::File())
                arguments.addArray ({"--preset", openFrom.getFullPathName()});
            return arguments;
        }

        ScratchFolder home;
        const juce::File bundle{KESTRUNE_MIRREL_BUNDLE};
        const juce::File toneFile = home.file ("tone.wav");
        juce::String notes;
    };
} // namespace

TEST_F (MirrelEditor, AnLfoRoutedAndDrawnOnThePageIsHeardAndKeptInTheSavedState)
{
    const auto state = home.file ("state.bin"), resaved = home.file ("resaved.bin");
    juce::Image routeShown;
    bool routeRestored = false;
    {
        RealEditor editor (home.file ({}), bundle, pluginName, editorArguments (state));
        ASSERT_TRUE (editor.isOpen()) << editor.describe();

        // The route: "+ Add", then the mixer's Dry in the picker, which closes and leaves the route's row.
        const auto empty = editor.screenshot();
        editor.click (addRoute);
        const auto picker = editor.waitForPicture ("the route picker", wholePage,
                                                   [&] (const juce::Image& now)
                                                   { return changedShare (empty, now, wholePage) > popupShare; });
        ASSERT_TRUE (picker.isValid()) << editor.describe();
        editor.click (dryChoice);
        editor.moveTo (restingPlace);
        const auto routed = editor.waitForPicture ("the route's row", routesArea,
                                                   [&] (const juce::Image& now) {
                                                       return changedShare (picker, now, wholePage) > popupShare &&
                                                              changedShare (empty, now, routesArea) > 0.05;
                                                   });
        ASSERT_TRUE (routed.isValid()) << editor.describe();
        routeShown = routed.getClippedImage (routesArea);

        // The dip at three quarters dragged up to +1: the cycle becomes two equal humps.
        const auto before = editor.screenshot();
        editor.drag (dipPoint, raisedPoint, 8);
        editor.moveTo (restingPlace);
        EXPECT_TRUE (editor
                         .waitForPicture ("the raised point", raisedPlace,
                                          [&] (const juce::Image& now)
                                          { return changedShare (before, now, raisedPlace) > 0.1; })
                         .isValid())
            << editor.describe();
        closeCleanly (editor);
    }

    const auto unrouted = rendered ({});
    const auto drawn = rendered (state);
    ASSERT_GT (unrouted.ratio, 0) << notes;
    ASSERT_GT (drawn.ratio, 0) << notes;
    // Without a route the tone comes out steady (measured: 1.02). The route's +50 % swings Dry by up to a quarter
    // of its travel, here upward only, with the drawn cycle between 0 and +1 (measured: 1.92, 5.7 dB). Two humps a
    // cycle: the level repeats every half cycle.
    EXPECT_LT (unrouted.ratio, 1.1) << unrouted;
    EXPECT_GT (drawn.ratio, 1.5) << drawn;
    EXPECT_NEAR (drawn.periodSeconds, lfoCycleSeconds / 2, 0.04) << drawn;

    // Opened from the saved state, the page shows the route, and the state it saves again swings as before.
    {
        RealEditor editor (home.file ({}), bundle, pluginName, editorArguments (resaved, state));
        ASSERT_TRUE (editor.isOpen()) << editor.describe();
        editor.moveTo (restingPlace);
        // The page asks for the routes once it shows: the row may come a moment later.
        const auto shown = editor.waitForPicture (
            "the restored route", routesArea,
            [&] (const juce::Image& now)
            { return changedShare (routeShown, now.getClippedImage (routesArea), routeShown.getBounds()) < 0.01; });
        routeRestored = shown.isValid();
        if (! routeRestored)
            notes << editor.describe();
        closeCleanly (editor);
    }
    EXPECT_TRUE (routeRestored) << "the reopened page does not show the route\n" << notes;
    const auto again = rendered (resaved);
    EXPECT_NEAR (again.ratio, drawn.ratio, 0.05 * drawn.ratio) << again;
    EXPECT_NEAR (again.periodSeconds, drawn.periodSeconds, 0.02) << again;
}
} // namespace kestrune::test
