/*
 * Checks a product's own size limits, the pitch wave catalogue and the parameter defaults. The
 * size and defaults tests go in the way the page does, through the native functions held in the
 * browser options, and then read the editor, the constrainer or the answer. The catalogue test
 * reads the returned value directly. Each test builds its own objects, so nothing carries over.
 */
#include "TestProcessor.h"
#include "shared/services/editor/FaceSizing.h"
#include "shared/services/editor/ParameterRelays.h"
#include "shared/services/editor/PitchWaveCatalogue.h"

#include <gtest/gtest.h>

namespace qel::plugin::webface
{
namespace
{
    // Answers "missing" for a name that is not registered, so the checks fail without a crash. The
    // native has to complete before it returns, because its completion writes to a local of this
    // function.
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
} // namespace

TEST (FaceSizingLimits, AProductsOwnScaleLimitsBoundTheConstrainerAndTheRestoredSize)
{
    test::TestProcessor processor;
    FaceState face;
    test::TestEditor editor{processor};
    CornerResizer resizer{editor};
    // The last argument is 1.6 as a float, widened to double. 300 times it is about 480.000007, so
    // the expected 480 also shows that limits are not rounded up.
    FaceSizing sizing{editor, face, resizer, FaceSizing::minScale, 1.600000023841858};
    const auto natives = sizing.bridge ({});

    // Saved at twice the design it still has: the editor may grow to 1.6 times it at most.
    face.width = 600;
    face.height = 1000;
    face.baseWidth = 300;
    face.baseHeight = 500;
    // The arguments differ from the saved base of 300 x 500, yet the editor opens 600 wide: the
    // saved size stands until the page reports.
    sizing.openAtSavedSize (206, 624);
    EXPECT_EQ (editor.getWidth(), 600);

    // The report fixes the limits: 0.6 of 300 x 500 is 180 x 300, and 1.6 of it is 480 x 800. The
    // editor, 600 wide until now, is pulled back inside them.
    call (natives, "reportContentSize", {300, 500});
    const auto& c = resizer.constrainer;
    EXPECT_EQ (c.getMinimumWidth(), 180);
    EXPECT_EQ (c.getMinimumHeight(), 300);
    EXPECT_EQ (c.getMaximumWidth(), 480);
    EXPECT_EQ (c.getMaximumHeight(), 800);
    EXPECT_EQ (editor.getWidth(), 480);
    EXPECT_EQ (editor.getHeight(), 800);
}

TEST (PitchWaveCatalogue, ListsEveryWaveWithItsCategoryStepsAndPointsWithinTheShiftRange)
{
    const auto catalogue = getPitchWaves();
    EXPECT_EQ (juce::JSON::toString (catalogue["categories"], true), R"(["Basic", "Glide", "Random", "Experimental"])");

    const auto* waves = catalogue["waves"].getArray();
    ASSERT_NE (waves, nullptr);
    ASSERT_EQ (waves->size(), 24);

    struct Expected
    {
        int index;
        const char* name;
        const char* category;
        bool stepped;
    };
    // Neighbouring rows pin where the category changes: 5 is Basic and 6 Glide, 11 is Glide and 12
    // Random.
    constexpr Expected table[] = {
        {0, "Sine", "Basic", false},
        {4, "Square", "Basic", true},
        {5, "Pulse", "Basic", true},
        {6, "Rise & Hold", "Glide", false},
        {11, "Dive", "Glide", false},
        {12, "Steps 8", "Random", true},
        {20, "Stutter", "Experimental", true},
        {21, "Wander", "Experimental", false},
        {23, "Saw Burst", "Experimental", false},
    };
    for (const auto& e : table)
    {
        const auto& wave = waves->getReference (e.index);
        EXPECT_EQ (wave["name"].toString(), e.name) << e.index;
        EXPECT_EQ (wave["category"].toString(), e.category) << e.index;
        EXPECT_EQ (static_cast<bool> (wave["stepped"]), e.stepped) << e.index;
    }

    // Every wave is a share of the way from the low to the high shift, sampled 96 times.
    for (const auto& wave : *waves)
    {
        const auto* points = wave["points"].getArray();
        ASSERT_NE (points, nullptr);
        ASSERT_EQ (points->size(), pitchWavePoints);
        for (const auto& p : *points)
        {
            EXPECT_GE (static_cast<double> (p), 0.0) << wave["name"].toString();
            EXPECT_LE (static_cast<double> (p), 1.0) << wave["name"].toString();
        }
    }
}

TEST (ParameterDefaults, TheNativeAnswersEachRangedParametersDefaultAsAPlainValue)
{
    test::TestProcessor processor;
    const auto natives = withParameterDefaults ({}, *processor.state);

    // Moved away from every default first: the answer is the layout's, not the current value.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.9f);

    const auto defaults = call (natives, "parameterDefaults", {});
    ASSERT_TRUE (defaults.isObject());
    // 250 in the range 0 to 2000 is 0.125 normalised, and the moved parameter now stands at 1800,
    // so neither can pass for the plain default.
    EXPECT_DOUBLE_EQ (static_cast<double> (defaults["dly.time"]), 250.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (defaults["dly.sync"]), 0.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (defaults["gln.engine"]), 0.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (defaults["eq.pos"]), 1.0);
    EXPECT_EQ (defaults.getDynamicObject()->getProperties().size(), 4); // the unranged one has none
}
} // namespace qel::plugin::webface
