/*
 * Checks how the EQ's parameters are declared and how their raw values become the bands of an
 * EqSection. A small processor builds the real parameter layout, EqParameters binds to its state,
 * and a test writes raw values, calls applyTo and reads the section's bands or runs audio through
 * them. Tests that process audio call applyTo before prepare, so that the section starts at rest
 * on the requested settings. Expected curves come from the analog prototypes in eqtest, not from
 * the section's own arithmetic.
 */
#include "shared/engines/eq/EqParameters.h"

#include "shared/engines/eq/EqSection.h"
#include "tests/engines/eq/AnalogPrototype.h"
#include "tests/support/BareProcessor.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

/** The smallest processor that holds a parameter layout, so that the EQ can be bound as an owner binds it. */
class EqHost final : public kestrune::test::BareProcessor
{
public:
    // Without the position parameter the host holds the EQ's own parameters alone, which the count
    // of 45 and the fallback of isPost() rely on.
    explicit EqHost (bool withPosition = true)
        : state (*this, nullptr, "PARAMETERS", layout (withPosition))
    {
    }

    // Static because its result is an argument to the constructor of state, when no member of the
    // host exists yet.
    static Layout layout (bool withPosition)
    {
        Layout l;
        addEqParameters (l);
        if (withPosition)
            l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"eq.pos", 1}, "EQ Position",
                                                                 juce::StringArray{"Pre", "Post"}, 0));
        return l;
    }

    /** Writes a raw value as the host's automation would leave it, unclamped. */
    void set (const juce::String& id, float value) { state.getRawParameterValue (id)->store (value); }

    // The id must exist in the layout, as getParameter returns null for an unknown one and the
    // result is dereferenced unchecked.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

    const juce::String getName() const override { return "EQ"; }

    juce::AudioProcessorValueTreeState state;
};

TEST (EqParameters, DeclaresTheFortyFiveParametersInOrder)
{
    // No position here, so the total is 5 shared parameters plus 8 bands of 5, which makes 45.
    EqHost host (false);
    std::vector<std::pair<juce::String, juce::String>> expected{
        {"eq.on", "EQ On"}, {"eq.mode", "EQ Mode"}, {"eq.low", "EQ Low"}, {"eq.mid", "EQ Mid"}, {"eq.high", "EQ High"}};
    for (int band = 1; band <= 8; ++band)
        for (auto [word, name] : {std::pair{"on", "On"}, std::pair{"type", "Type"}, std::pair{"freq", "Freq"},
                                  std::pair{"gain", "Gain"}, std::pair{"q", "Q"}})
            expected.emplace_back ("eq.b" + juce::String (band) + "." + word, "EQ " + juce::String (band) + " " + name);

    const auto& parameters = host.getParameters();
    // An assertion rather than an expectation, since the loop below indexes 45 entries and must
    // not run on a shorter list.
    ASSERT_EQ (parameters.size(), 45);
    for (int i = 0; i < 45; ++i)
    {
        const auto& p = dynamic_cast<const juce::RangedAudioParameter&> (*parameters[i]);
        EXPECT_EQ (p.getParameterID(), expected[static_cast<size_t> (i)].first);
        EXPECT_EQ (p.getName (64), expected[static_cast<size_t> (i)].second);
        EXPECT_EQ (p.getVersionHint(), 1);
    }
    // The function counts bands from 0 while the ids count from 1, so index 7 names eq.b8.
    EXPECT_EQ (eqBandId (0, "freq"), "eq.b1.freq");
    EXPECT_EQ (eqBandId (7, "q"), "eq.b8.q");
}

TEST (EqParameters, RangesDefaultsAndTexts)
{
    EqHost host;
    EXPECT_EQ (host.parameter ("eq.on").getValue(), 1.0f);
    EXPECT_EQ (host.parameter ("eq.mode").getCurrentValueAsText(), "Simple");

    // The band table: type, frequency and switch of bands 1..8.
    const struct
    {
        const char* type;
        float hz;
        bool on;
    } bands[] = {{"Low Cut 48", 40, false},  {"Low Shelf", 100, true},     {"Bell", 250, true},
                 {"Bell", 600, true},        {"Bell", 1500, true},         {"Bell", 3500, true},
                 {"High Shelf", 8000, true}, {"High Cut 48", 16000, false}};
    for (int i = 0; i < 8; ++i)
    {
        const auto& b = bands[i];
        EXPECT_EQ (host.parameter (eqBandId (i, "type")).getCurrentValueAsText(), b.type);
        EXPECT_FLOAT_EQ (*host.state.getRawParameterValue (eqBandId (i, "freq")), b.hz);
        EXPECT_EQ (*host.state.getRawParameterValue (eqBandId (i, "on")) > 0.5f, b.on);
        EXPECT_EQ (*host.state.getRawParameterValue (eqBandId (i, "gain")), 0.0f);
        // The Q default reads back exactly what the parameter stores.
        auto& q = host.parameter (eqBandId (i, "q"));
        EXPECT_NEAR (q.convertFrom0to1 (q.getDefaultValue()), 0.71f, 1e-6);
        EXPECT_EQ (q.convertFrom0to1 (q.getDefaultValue()), *host.state.getRawParameterValue (eqBandId (i, "q")));
    }
    EXPECT_EQ (host.parameter ("eq.b1.type").getNumSteps(), 8);

    auto& frequency = host.parameter ("eq.b3.freq");
    // The middle of the travel is the geometric mean of the ends, sqrt (20 * 20000) = 632.5 Hz, so
    // equal travel covers equal frequency ratios.
    EXPECT_NEAR (frequency.convertFrom0to1 (0.5f), 632.0f, 0.5f);
    EXPECT_EQ (frequency.getNormalisableRange().start, 20.0f);
    EXPECT_EQ (frequency.getNormalisableRange().end, 20000.0f);
    EXPECT_EQ (frequency.getText (frequency.convertTo0to1 (12500.0f), 16), "12.5 kHz");
    EXPECT_EQ (frequency.getText (frequency.convertTo0to1 (999.0f), 16), "999 Hz");

    auto& q = host.parameter ("eq.b3.q");
    EXPECT_NEAR (q.convertFrom0to1 (0.5f), 1.0f, 0.01f);
    EXPECT_EQ (q.getNormalisableRange().interval, 0.01f);
    EXPECT_EQ (q.getText (q.convertTo0to1 (12.0f), 16), "12.0");

    // One simple gain and one band gain are checked against the same range and text.
    for (const char* id : {"eq.low", "eq.b5.gain"})
    {
        auto& gain = host.parameter (id);
        const auto& range = gain.getNormalisableRange();
        EXPECT_EQ (range.start, -15.0f);
        EXPECT_EQ (range.end, 15.0f);
        EXPECT_EQ (range.interval, 0.1f);
        EXPECT_EQ (gain.getText (gain.convertTo0to1 (3.0f), 16), "+3.0 dB");
    }
}

TEST (EqParameters, TheModeAndSwitchesChooseTheBands)
{
    // On flags of the eleven section bands: three simple, then the user's bands 1..8.
    using On = std::array<bool, 11>;
    const On simple{true, true, true};
    const On none{};
    // The three simple bands are off, and the user's bands follow their default switches: bands 2
    // to 7 on, the two steep cuts at the ends off.
    const On defaultAdvanced{false, false, false, false, true, true, true, true, true, true, false};

    // The mode counts by its integer part, and only 1 means advanced: 1.7 becomes 1, 2.3 becomes 2
    // and -0.5 becomes 0, so the last two are simple. Either a cleared EQ switch or an inactive
    // section turns off all eleven bands, whatever the mode.
    struct Case
    {
        const char* name;
        float on, mode;
        bool active;
        On expected;
    } cases[] = {
        {"simple", 1, 0, true, simple},
        {"advanced", 1, 1, true, defaultAdvanced},
        {"a mode of 1.7 is advanced", 1, 1.7f, true, defaultAdvanced},
        {"a mode of 2.3 is simple", 1, 2.3f, true, simple},
        {"a negative mode is simple", 1, -0.5f, true, simple},
        {"EQ off", 0, 1, true, none},
        {"section inactive", 1, 0, false, none},
        {"section inactive, advanced", 1, 1, false, none},
    };

    for (const auto& c : cases)
    {
        // A new host and section for each case, so no value carries over from the one before.
        EqHost host;
        EqParameters parameters (host.state);
        host.set ("eq.on", c.on);
        host.set ("eq.mode", c.mode);
        EqSection section;
        parameters.applyTo (section, c.active);
        for (size_t b = 0; b < 11; ++b)
            EXPECT_EQ (section.bands[b].on, c.expected[b]) << c.name << ", band " << b;
    }
}

TEST (EqParameters, BandValuesPassAsTheyStandButTheType)
{
    EqHost host;
    EqParameters parameters (host.state);
    host.set ("eq.mode", 1);
    host.set ("eq.low", 4.5f);
    // A switch is not cut to its integer part as the mode is: 0.6 would then read as 0, but the
    // band must be on.
    host.set ("eq.b1.on", 0.6f);
    // The type must land on one of the eight shapes, so 7.9 gives the last and -3 the first.
    host.set ("eq.b1.type", 7.9f);
    host.set ("eq.b2.type", -3.0f);
    // 30000 Hz lies above the parameter's 20000 Hz end and must still arrive unchanged, because
    // the section limits what a band runs at by itself.
    host.set ("eq.b3.freq", 30000.0f);
    host.set ("eq.b3.gain", -7.25f);
    host.set ("eq.b3.q", 25.0f);

    EqSection section;
    parameters.applyTo (section, true);
    const auto& b1 = section.bands[EqSection::firstAdvancedBand];
    const auto& b2 = section.bands[EqSection::firstAdvancedBand + 1];
    const auto& b3 = section.bands[EqSection::firstAdvancedBand + 2];
    EXPECT_TRUE (b1.on);
    EXPECT_EQ (b1.type, EqBand::highCut48);
    EXPECT_EQ (b2.type, EqBand::lowCut48);
    EXPECT_EQ (b3.frequency, 30000.0f);
    EXPECT_EQ (b3.gain, -7.25f);
    EXPECT_EQ (b3.q, 25.0f);

    // The simple bands keep their fixed shapes and take the simple gains, even while off.
    const struct
    {
        int type;
        float hz, q;
    } shapes[] = {{EqBand::lowShelf, 250, 0.71f}, {EqBand::bell, 790, 0.5f}, {EqBand::highShelf, 2500, 0.71f}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (section.bands[i].type, shapes[i].type);
        EXPECT_EQ (section.bands[i].frequency, shapes[i].hz);
        EXPECT_EQ (section.bands[i].q, shapes[i].q);
        EXPECT_FALSE (section.bands[i].on);
    }
    // The mode is advanced here, yet the simple gain still arrives, so the band already holds it
    // when the mode changes back.
    EXPECT_EQ (section.bands[EqSection::simpleLow].gain, 4.5f);
}

// With every gain at 0 dB the bells and shelves are skipped, and the cuts, which would filter even
// at 0 dB, are off by default. The output must therefore equal the input exactly, not just
// closely.
TEST (EqParameters, TheDefaultsRunNoFilterInEitherMode)
{
    for (float mode : {0.0f, 1.0f})
    {
        EqHost host;
        EqParameters parameters (host.state);
        host.set ("eq.mode", mode);
        EqSection section;
        parameters.applyTo (section, true);
        section.prepare (48000);

        const auto input = noise (2048);
        // Processing works in place, so the input is kept apart for the comparison.
        auto output = input;
        float* channels[] = {output.data()};
        section.process (channels, 1, 2048);
        EXPECT_EQ (output, input) << "mode " << mode;
    }
}

TEST (EqParameters, SimpleModeIsALowShelfAMiddleBellAndAHighShelf)
{
    const double fs = 48000;
    EqHost host;
    EqParameters parameters (host.state);
    host.set ("eq.low", 6);
    host.set ("eq.mid", -4);
    host.set ("eq.high", 3);

    EqSection section;
    parameters.applyTo (section, true);
    section.prepare (fs);
    // The impulse response has to be long enough for its tail to die away, or the measured
    // response would be cut short.
    auto ir = impulse (1 << 16);
    float* channels[] = {ir.data()};
    section.process (channels, 1, 1 << 16);

    for (double probe : {30.0, 250.0, 790.0, 2500.0, 12000.0})
    {
        // The bands run in series, so their gains multiply and their decibels add. At its own
        // frequency a shelf gives half its gain, so the low shelf adds 3 dB at 250 Hz, while the
        // bell gives its full -4 dB at 790 Hz.
        const double expected = eqtest::prototypeDb (EqBand::lowShelf, 250, 6, 0.71, probe, fs) +
                                eqtest::prototypeDb (EqBand::bell, 790, -4, 0.5, probe, fs) +
                                eqtest::prototypeDb (EqBand::highShelf, 2500, 3, 0.71, probe, fs);
        EXPECT_NEAR (responseDbAt (ir, probe, fs), expected, 0.02) << probe;
    }
}

TEST (EqParameters, PositionReadsPostFromItsIntegerPart)
{
    // Only an integer part of 1 means post: 1.9 still does, 2.0 does not, and -0.5 truncates to 0.
    for (auto [value, post] : {std::pair{0.0f, false}, std::pair{1.0f, true}, std::pair{1.9f, true},
                               std::pair{2.0f, false}, std::pair{-0.5f, false}})
    {
        EqHost host;
        EqParameters parameters (host.state);
        host.set ("eq.pos", value);
        EXPECT_EQ (parameters.isPost(), post) << value;
    }

    EqHost withoutPosition (false);
    // A layout without eq.pos is allowed, and the EQ then reads as pre.
    EXPECT_FALSE (EqParameters (withoutPosition.state).isPost());
}
} // namespace
