/*
 * Follows an editor's size from the saved state, through the page's report of its design, to drags
 * by the user. Before the report the editor opens at a size but has no limits; the first report
 * installs the constrainer, and from then on sizes are bounded and remembered. FaceState carries
 * the size and theme between openings, and its bridge hands them to the page. Most checks go
 * through the page's native functions, with the same FaceState, editor, resizer and sizing shared
 * inside one fixture.
 */
#include "shared/services/editor/FaceSizing.h"

#include "TestProcessor.h"
#include "shared/services/editor/FaceBridge.h"

#include <gtest/gtest.h>

#include <limits>

namespace qel::plugin::webface
{
namespace
{
    struct Saved
    {
        int width, height, baseWidth, baseHeight;
    };

    void save (FaceState& face, Saved s)
    {
        face.width = s.width;
        face.height = s.height;
        face.baseWidth = s.baseWidth;
        face.baseHeight = s.baseHeight;
    }

    // The native must answer before it returns, since the completion writes to a local. An unknown
    // name yields the text "missing".
    juce::var call (const juce::WebBrowserComponent::Options& options, const char* name, juce::Array<juce::var> args)
    {
        const auto& natives = options.getNativeFunctions();
        const auto found = natives.find (juce::Identifier (name));
        if (found == natives.end())
            return "missing";
        juce::var answer;
        found->second (args, [&answer] (juce::var v) { answer = v; });
        return answer;
    }

    // The type is checked first, so a number or a text that merely converts to true does not pass.
    bool answeredTrue (const juce::var& answer)
    {
        return answer.isBool() && static_cast<bool> (answer);
    }

    // A key can occur more than once, as "faceDesignSize" does for width and height, so the values
    // are collected in order. An absent key gives an empty array.
    juce::Array<juce::var> initialisation (const juce::WebBrowserComponent::Options& options, const char* name)
    {
        juce::Array<juce::var> values;
        for (const auto& [key, value] : options.getInitialisationData())
            if (key == name)
                values.add (value);
        return values;
    }
} // namespace

// With an unchanged design each side is clamped separately. With a changed one a single scale is
// taken from the widths, clamped and applied to both sides, so the new design's ratio holds: 2730
// / 910 = 3 is lowered to 2, and 1000 x 700 opens at 2000 x 1400.
TEST (FaceRestoredSize, KeepsTheSavedSizeOrScalesItToAChangedDesign)
{
    struct Case
    {
        const char* what;
        Saved saved;
        int designWidth, designHeight;
        int expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"nothing saved opens at the design", {0, 0, 0, 0}, 910, 651, 910, 651},
        {"no saved design opens at the design", {1365, 976, 0, 0}, 910, 651, 910, 651},
        {"saved against this design", {1365, 976, 910, 651}, 910, 651, 1365, 976},
        // Each side clamped on its own to [round (910 * 0.6), 910 * 2] x [round (651 * 0.6), 651 * 2].
        {"too wide, the saved ratio kept", {2000, 700, 910, 651}, 910, 651, 1820, 700},
        {"too small", {300, 200, 910, 651}, 910, 651, 546, 391},
        // 1365 / 910 = 1.5 applied to the new design 1000 x 700.
        {"design changed", {1365, 976, 910, 651}, 1000, 700, 1500, 1050},
        // 455 / 910 = 0.5 is raised to 0.6.
        {"design changed, scale raised", {455, 325, 910, 651}, 1000, 700, 600, 420},
        {"design changed, scale lowered", {2730, 1953, 910, 651}, 1000, 700, 2000, 1400},
    };
    for (const auto& c : cases)
    {
        FaceState face;
        save (face, c.saved);
        const auto size = face.restoredSize (c.designWidth, c.designHeight, FaceSizing::minScale, FaceSizing::maxScale);
        EXPECT_EQ (size.getWidth(), c.expectedWidth) << c.what;
        EXPECT_EQ (size.getHeight(), c.expectedHeight) << c.what;
    }
}

TEST (FaceReportedSize, EverySideIsAWholeNumberFrom100To16384)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        juce::Array<juce::var> args;
        int width, height;
    };
    // Fractions are cut off, not rounded: 910.9 gives 910. A missing side, NaN, infinity and text
    // that is no number all fall to 100, while the finite 1e300 is capped at 16384. Text that
    // holds a number counts, so "700" gives 700.
    const Case cases[] = {
        {{910.9, 651.2}, 910, 651},  {{80, 3000}, 100, 3000}, {{}, 100, 100},
        {{500}, 500, 100},           {{nan, inf}, 100, 100},  {{1e300, -1e300}, 16384, 100},
        {{"wide", "700"}, 100, 700},
    };
    for (const auto& c : cases)
    {
        const auto size = reportedContentSize (c.args);
        EXPECT_EQ (size.getWidth(), c.width) << juce::JSON::toString (juce::var (c.args));
        EXPECT_EQ (size.getHeight(), c.height) << juce::JSON::toString (juce::var (c.args));
    }
}

// The members are declared in the order they depend on each other: sizing refers to the editor,
// face and resizer, and natives is built last from both bridges. Reordering them would use members
// before they are constructed.
class FaceSizingTest : public ::testing::Test
{
protected:
    test::TestProcessor processor;
    FaceState face;
    test::TestEditor editor{processor};
    CornerResizer resizer{editor};
    FaceSizing sizing{editor, face, resizer};
    juce::WebBrowserComponent::Options natives = resizer.bridge (sizing.bridge ({}));

    void report (int width, int height)
    {
        EXPECT_TRUE (answeredTrue (call (natives, "reportContentSize", {width, height})));
    }
    // Passes the movement on as given, so a test can send a list that is too short or not finite.
    // The drag needs the start call before it.
    void drag (juce::Array<juce::var> movement)
    {
        call (natives, "cornerResizeStart", {});
        call (natives, "cornerResizeDrag", movement);
        call (natives, "cornerResizeEnd", {});
    }
    void expectSize (int width, int height)
    {
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (editor.getHeight(), height);
    }
};

TEST_F (FaceSizingTest, FirstOpeningSetsTheDesignLimitsAndRatioOnce)
{
    sizing.openAtSavedSize (910, 651);
    expectSize (910, 651);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_NE (editor.getConstrainer(), &resizer.constrainer);

    report (910, 651);
    expectSize (910, 651);
    EXPECT_TRUE (editor.isResizable());
    ASSERT_EQ (editor.getConstrainer(), &resizer.constrainer);
    const auto& c = resizer.constrainer;
    EXPECT_EQ (c.getMinimumWidth(), 546);
    EXPECT_EQ (c.getMinimumHeight(), 391); // 651 * 0.6 = 390.6
    EXPECT_EQ (c.getMaximumWidth(), 1820);
    EXPECT_EQ (c.getMaximumHeight(), 1302);
    EXPECT_DOUBLE_EQ (c.getFixedAspectRatio(), 910.0 / 651.0);

    // A second report changes nothing: the design, the limits, the ratio and the editor's size all
    // stay as the first one set them.
    report (1200, 400);
    EXPECT_EQ (sizing.designWidth, 910);
    EXPECT_EQ (sizing.designHeight, 651);
    EXPECT_EQ (c.getMaximumWidth(), 1820);
    EXPECT_DOUBLE_EQ (c.getFixedAspectRatio(), 910.0 / 651.0);
    expectSize (910, 651);
}

TEST_F (FaceSizingTest, OpensAtTheSavedSizeAndRemembersResizesOnlyOnceTheDesignIsKnown)
{
    save (face, {1365, 976, 910, 651});
    sizing.openAtSavedSize (910, 651);
    expectSize (1365, 976);

    sizing.rememberSize (700, 500); // before the page has reported: not remembered
    EXPECT_EQ (face.width, 1365);

    report (1000, 700); // the design changed since: scale 1.5
    expectSize (1500, 1050);
    // Stores the size together with the reported design it belongs to, 1000 x 700, so a later
    // opening can tell whether the design has changed.
    sizing.rememberSize (1200, 840);
    EXPECT_EQ (face.width, 1200);
    EXPECT_EQ (face.height, 840);
    EXPECT_EQ (face.baseWidth, 1000);
    EXPECT_EQ (face.baseHeight, 700);
}

TEST_F (FaceSizingTest, CornerDragHoldsTheRatioWhileTheHostFrameResizesFreely)
{
    sizing.openAtSavedSize (910, 651);
    drag ({100, 10}); // before the page reports there is no constrainer: nothing moves
    expectSize (910, 651);

    report (910, 651);
    drag ({100, 10});
    EXPECT_GT (editor.getWidth(), 910);
    // The sides are whole pixels and cannot meet the ratio exactly, hence the tolerance.
    EXPECT_NEAR (static_cast<double> (editor.getWidth()) / editor.getHeight(), 910.0 / 651.0, 0.003);

    // The host's frame: the ratio is free, only the limits hold.
    resizer.constrainer.setBoundsForComponent (&editor, {0, 0, 1200, 651}, false, false, true, true);
    expectSize (1200, 651);
    resizer.constrainer.setBoundsForComponent (&editor, {0, 0, 5000, 100}, false, false, true, true);
    expectSize (1820, 391);
    // The ratio is still set on the constrainer after the free resizes, so their freedom does not
    // come from clearing it. cornerDrag has to be false again once a drag has ended.
    EXPECT_DOUBLE_EQ (resizer.constrainer.getFixedAspectRatio(), 910.0 / 651.0);
    EXPECT_FALSE (resizer.constrainer.cornerDrag);
}

TEST_F (FaceSizingTest, BadDragsChangeNothingAndHugeOnesStopAtTheLimits)
{
    sizing.openAtSavedSize (910, 651);
    report (910, 651);

    // A drag without a start is still answered with true, but it must not move the editor.
    EXPECT_TRUE (answeredTrue (call (natives, "cornerResizeDrag", {100, 10}))); // not started
    drag ({100});
    drag ({std::numeric_limits<double>::quiet_NaN(), 10});
    drag ({std::numeric_limits<double>::infinity(), 10});
    expectSize (910, 651);

    drag ({1e300, 1e300});
    expectSize (1820, 1302);
    drag ({-1e300, -1e300});
    // 651 * 0.6 = 390.6 becomes 391, and 391 * 910 / 651 = 546.5, so the width may land on either
    // side of the half pixel.
    EXPECT_EQ (editor.getHeight(), 391);
    EXPECT_NEAR (editor.getWidth(), 546, 1); // the nearest width to the ratio at the smallest height
}

TEST (CornerResizeInset, OnlyHostsWithTheirOwnGripLiftTheCorner)
{
    using Host = juce::PluginHostType::HostType;
    for (const auto host : {Host::AppleGarageBand, Host::AppleLogic, Host::AppleMainStage})
        EXPECT_EQ (resizeCornerInset (host), 26);
    for (const auto host : {Host::UnknownHost, Host::AbletonLive10, Host::SteinbergCubase10, Host::Reaper,
                            Host::BitwigStudio, Host::FruityLoops, Host::StudioOne})
        EXPECT_EQ (resizeCornerInset (host), 0);
}

TEST (FaceBridge, SendsTheSavedThemeAndDesignAndStoresOnlyValidThemes)
{
    FaceState face;
    auto options = face.bridge ({});
    EXPECT_TRUE (initialisation (options, "faceTheme").isEmpty());
    EXPECT_TRUE (initialisation (options, "faceDesignSize").isEmpty());

    EXPECT_TRUE (answeredTrue (call (options, "rememberFaceTheme", {"dark"})));
    EXPECT_EQ (face.theme, "dark");
    // The initialisation data is fixed when the options are built, so a new theme or size shows
    // only after bridge() is called again.
    options = face.bridge ({});
    EXPECT_EQ (initialisation (options, "faceTheme"), juce::Array<juce::var> ({"dark"}));
    EXPECT_TRUE (initialisation (options, "faceDesignSize").isEmpty()); // a theme, but never a saved size

    // A missing argument keeps the stored theme, whereas an invalid one clears it. Names are
    // case-sensitive: "Dark" is not "dark".
    EXPECT_TRUE (answeredTrue (call (options, "rememberFaceTheme", {})));
    EXPECT_EQ (face.theme, "dark");
    EXPECT_TRUE (answeredTrue (call (options, "rememberFaceTheme", {"Dark"})));
    EXPECT_EQ (face.theme, "");

    save (face, {1365, 976, 910, 651});
    options = face.bridge ({});
    EXPECT_TRUE (initialisation (options, "faceTheme").isEmpty());
    EXPECT_EQ (initialisation (options, "faceDesignSize"), juce::Array<juce::var> ({910, 651}));
}
} // namespace qel::plugin::webface
