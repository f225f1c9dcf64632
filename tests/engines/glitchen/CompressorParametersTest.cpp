/*
 * Checks how the compressor's values turn into display text, how typed text turns back into
 * values, and how its parameters are declared. The first two tests call the conversion functions
 * directly. The last one builds a parameter tree on a minimal processor, compares each declared
 * parameter with a table, and then goes through the parameters' own text and range conversions, so
 * it also covers the wiring between the two.
 */
#include "shared/engines/glitchen/CompressorParameters.h"

#include "tests/support/BareProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::fx;

TEST (CompressorTexts, ShowValuesAsTheEditorWritesThem)
{
    struct Case
    {
        juce::String text, expected;
    };
    // Sensitivity is shown negated and clamped, so 75 reads -60.0 dB, and values that round to
    // zero lose their sign. A ratio is a step index, not a ratio: 1.0 is the 1.5 : 1 step, 7.6
    // rounds to step 8 (20 : 1) and -2 clamps to step 0. Times choose their decimals and unit
    // after rounding: 99.96 gives 100 ms rather than 100.0 ms, and 999.6 becomes 1 s.
    for (const auto& c : {Case{sensitivityText (20.0f), "-20.0 dB"}, Case{sensitivityText (0.04f), "0.0 dB"},
                          Case{sensitivityText (75.0f), "-60.0 dB"}, Case{ratioText (4.0f), "4 : 1"},
                          Case{ratioText (1.0f), "1.5 : 1"},         Case{ratioText (9.0f), "inf : 1"},
                          Case{ratioText (-2.0f), "1 : 1"},          Case{ratioText (7.6f), "20 : 1"},
                          Case{timeMsText (2.0f), "2.00 ms"},        Case{timeMsText (9.994f), "9.99 ms"},
                          Case{timeMsText (20.0f), "20.0 ms"},       Case{timeMsText (99.96f), "100 ms"},
                          Case{timeMsText (150.4f), "150 ms"},       Case{timeMsText (999.6f), "1 s"},
                          Case{timeMsText (1200.0f), "1.2 s"},       Case{timeMsText (1234.0f), "1.23 s"},
                          Case{timeMsText (2000.0f), "2 s"},         Case{gainDbText (3.0f), "+3.0 dB"},
                          Case{gainDbText (0.0f), "0.0 dB"},         Case{gainDbText (0.04f), "0.0 dB"},
                          Case{gainDbText (-0.04f), "0.0 dB"},       Case{gainDbText (-2.5f), "-2.5 dB"}})
        EXPECT_EQ (c.text, c.expected);
}

TEST (CompressorTexts, ParseWhatAUserTypes)
{
    // The sign is dropped, so the displayed -20.0 dB and a plain 20 mean the same setting.
    EXPECT_FLOAT_EQ (valueFromText ("-20.0 dB"), 20.0f);
    EXPECT_FLOAT_EQ (valueFromText ("35"), 35.0f);

    // The nearest ratio step in log distance; "inf" in any case is the last step, anything below 1 the first.
    struct RatioCase
    {
        const char* text;
        float index;
    };
    // Between 4 and 6 the border is sqrt (4 * 6) = 4.90, so 4.8 stays on step 4 while 5 goes to
    // step 5; between 1 and 1.5 it is 1.22, which separates 1.2 from 1.25.
    for (const auto& c :
         {RatioCase{"inf : 1", 9}, RatioCase{" INF", 9}, RatioCase{"4 : 1", 4}, RatioCase{"5", 5}, RatioCase{"4.8", 4},
          RatioCase{"0.5", 0}, RatioCase{"1.2", 0}, RatioCase{"1.25", 1}, RatioCase{"40", 8}, RatioCase{"60", 9}})
        EXPECT_FLOAT_EQ (ratioFromText (c.text), c.index) << c.text;

    struct TimeCase
    {
        const char* text;
        float ms;
    };
    // A number without a unit is in milliseconds, and the unit's case is ignored; "3 MS" must not
    // be taken for seconds because of its final S.
    for (const auto& c : {TimeCase{"20 ms", 20}, TimeCase{"1.2 s", 1200}, TimeCase{"2S", 2000}, TimeCase{"15", 15},
                          TimeCase{"3 MS", 3}, TimeCase{"0.5 s ", 500}})
        EXPECT_FLOAT_EQ (msFromText (c.text), c.ms) << c.text;
}

/** The smallest processor that can hold a parameter tree. */
struct HostlessProcessor : public kestrune::test::BareProcessor
{
    const juce::String getName() const override { return "hostless"; }
};

TEST (CompressorParameters, DeclaresTheSevenControlsInOrder)
{
    // Declared first so that it outlives the tree, which runs a JUCE timer.
    juce::ScopedJuceInitialiser_GUI juce;
    HostlessProcessor processor;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addCompressorParameters (layout, CompressorParameterIds::withPrefix ("gln."), "Glitchen Comp ");
    // Constructing the tree hands the layout's parameters to the processor, which is why they can
    // be read from there below.
    juce::AudioProcessorValueTreeState tree (processor, nullptr, "state", std::move (layout));

    struct Expected
    {
        const char *id, *name;
        float start, end, interval, defaultValue;
        // Null marks an on/off parameter, which is checked for its type instead of its text.
        const char* defaultText;
    };
    const Expected expected[] = {
        {"gln.cmp.sensitivity", "Glitchen Comp Sensitivity", 0, 60, 0.1f, 20, "-20.0 dB"},
        {"gln.cmp.ratio", "Glitchen Comp Ratio", 0, 9, 1, 4, "4 : 1"},
        {"gln.cmp.attack", "Glitchen Comp Attack", 0.01f, 900, 0, 2, "2.00 ms"},
        {"gln.cmp.release", "Glitchen Comp Release", 1, 2000, 0, 50, "50.0 ms"},
        {"gln.cmp.gain", "Glitchen Comp Makeup", -12, 36, 0.1f, 0, "0.0 dB"},
        {"gln.cmp.scfilter", "Glitchen Comp SC Filter", 0, 1, 1, 0, nullptr},
        {"gln.cmp.automakeup", "Glitchen Comp Auto Makeup", 0, 1, 1, 0, nullptr},
    };

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        const auto& e = expected[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1) << e.id;
        EXPECT_EQ (p->getName (100), e.name);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start) << e.id;
        EXPECT_FLOAT_EQ (range.end, e.end) << e.id;
        EXPECT_FLOAT_EQ (range.interval, e.interval) << e.id;
        // The default is stored normalised to 0..1, so it is converted back to the control's own
        // units first.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), e.defaultValue) << e.id;
        if (e.defaultText != nullptr)
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText) << e.id;
        else
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr) << e.id;
    }

    // The time ranges put 6 ms and 20 ms at the middle of their travel, and read typed text back.
    auto* attack = tree.getParameter ("gln.cmp.attack");
    auto* release = tree.getParameter ("gln.cmp.release");
    EXPECT_NEAR (attack->convertFrom0to1 (0.5f), 6.0f, 1e-3f);
    EXPECT_NEAR (release->convertFrom0to1 (0.5f), 20.0f, 1e-3f);
    // Parsed text comes back normalised: 0.3 s is converted back to 300 ms here, while below step
    // 9 of 0..9 gives 1.0 and 30 of 0..60 gives 0.5.
    EXPECT_NEAR (attack->convertFrom0to1 (attack->getValueForText ("0.3 s")), 300.0f, 0.01f);
    EXPECT_FLOAT_EQ (tree.getParameter ("gln.cmp.ratio")->getValueForText ("inf : 1"), 1.0f);
    EXPECT_NEAR (tree.getParameter ("gln.cmp.sensitivity")->getValueForText ("-30.0 dB"), 0.5f, 1e-6f);
}
} // namespace
