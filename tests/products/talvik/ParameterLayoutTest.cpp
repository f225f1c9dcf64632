/*
 * Holds Talvik's parameter layout to its contract with the host and with saved states: the ids,
 * their order, ranges, defaults and display texts. Each test builds its own LayoutHolder, so it
 * sees the layout as created, with no setting carried over. The expected values are written in
 * plain units, and the holder's helpers convert them to and from the 0..1 scale on which
 * parameters report their defaults and produce their texts.
 */
#include "layout/TalvikLayout.h"
#include "tests/support/BareProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct LayoutHolder : kestrune::test::BareProcessor
{
    // Constructing the state adds the layout's parameters to this processor, so getParameters() on
    // the holder lists them in layout order. The base class is built before this member, as the
    // state needs a processor to attach to.
    juce::AudioProcessorValueTreeState state{*this, nullptr, "PARAMETERS", qel::talvik::createTalvikParameterLayout()};

    // Throws on an unknown id, so a misspelt or removed parameter fails the test with its name
    // instead of dereferencing a null pointer.
    [[nodiscard]] juce::RangedAudioParameter& parameter (const char* id) const
    {
        auto* p = state.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *p;
    }

    [[nodiscard]] juce::String textAt (const char* id, float value) const
    {
        // getText() takes a normalised value, so the plain one is converted first: "ingain" at -24
        // is passed as 0, the start of its range.
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (value), 0);
    }

    [[nodiscard]] float defaultOf (const char* id) const
    {
        // getDefaultValue() is normalised; converting it back lets the tables state defaults as a
        // user reads them, such as 35 for a percentage.
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }
};

// Gives an empty string for an index past the end as well as for a parameter without an id,
// because the array returns null there and the cast passes it on. A layout that is too short
// therefore shows up as a mismatch, not a crash.
juce::String idAt (const juce::AudioProcessor& processor, int index)
{
    const auto& list = processor.getParameters();
    if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (list[index]))
        return p->paramID;
    return {};
}

TEST (TalvikLayout, HoldsTwoHundredTwentyTwoDistinctParametersAtVersionOne)
{
    LayoutHolder holder;
    const auto& list = holder.getParameters();
    ASSERT_EQ (list.size(), 222);
    std::set<juce::String> seen;
    for (auto* p : list)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (withId, nullptr);
        // insert() reports false in `second` when the id is already in the set, which is how a
        // duplicate is caught.
        EXPECT_TRUE (seen.insert (withId->paramID).second) << withId->paramID;
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->paramID;
    }
}

// A parameter inserted in the middle shifts the landmarks after it. The indices are running sums
// of the group sizes: modulation starts at 3 + 19 = 22, delay at 22 + 26 = 48. The 75 band
// controls from 145 come in fives, from "band.lo" to "split.hi", so a unit's first one is at 145
// plus a multiple of 5.
TEST (TalvikLayout, GroupsSitAtTheirFixedIndices)
{
    // 3 global, 19 Glitchen, 26 modulation, 15 delay, 13 reverb, the order, 6 studio, 3 tones, 2 late additions,
    // 45 EQ, 7 compressor, 5 pitch, 75 band controls, the EQ position and the spring amp.
    const std::pair<int, const char*> landmarks[] = {
        {0, "ingain"},
        {2, "on"},
        {3, "gln.on"},
        {4, "gln.engine"},
        {7, "gln.crush.bits"},
        {21, "gln.amp.tone"},
        {22, "mod.on"},
        {47, "mod.filter.stereo"},
        {48, "dly.on"},
        {62, "dly.hicut"},
        {63, "rev.on"},
        {67, "rev.space.decay"},
        {75, "rev.spring.hicut"},
        {76, "chain.order"},
        {77, "rev.studio.decay"},
        {82, "rev.studio.hicut"},
        {83, "gln.tone"},
        {84, "mod.tone"},
        {85, "rev.tone"},
        {86, "rev.simple.amount"},
        {87, "mod.trem.attack"},
        {88, "eq.on"},
        {132, "eq.b8.q"},
        {133, "gln.cmp.sensitivity"},
        {139, "gln.cmp.automakeup"},
        {140, "mod.pitch.high"},
        {144, "mod.pitch.rate"},
        {145, "gln.ring.band.lo"},
        {149, "gln.ring.split.hi"},
        {150, "gln.crush.band.lo"},
        {165, "gln.cmp.band.lo"},
        {170, "mod.tape.band.lo"},
        {195, "mod.pitch.band.lo"},
        {200, "rev.spring.band.lo"},
        {205, "rev.space.band.lo"},
        {219, "rev.simple.split.hi"},
        {220, "eq.pos"},
        {221, "rev.spring.amp"},
    };
    LayoutHolder holder;
    for (const auto& [index, id] : landmarks)
        EXPECT_EQ (idAt (holder, index), id) << index;
}

TEST (TalvikLayout, DelayControlsAreDeclaredInFull)
{
    struct Row
    {
        const char* id;
        const char* name;
        // In plain units. For the two delay times that is the knob's position, not a time: 5/14 is
        // the default's place on the travel.
        float start, end, defaultValue;
    };
    const Row rows[] = {
        {"dly.on", "Delay On", 0, 1, 1},
        {"dly.ltime", "Delay Left Time", 0, 1, 5.0f / 14.0f},
        {"dly.rtime", "Delay Right Time", 0, 1, 5.0f / 14.0f},
        {"dly.sync", "Delay Sync L/R", 0, 1, 1},
        {"dly.timeunit", "Delay Time Unit", 0, 1, 0},
        {"dly.dtype", "Delay Type", 0, 2, 0},
        {"dly.fb", "Delay Feedback", 0, 100, 35},
        {"dly.level", "Delay Level", -12, 12, 0},
        {"dly.mix", "Delay Mix", 0, 100, 35},
        {"dly.tape", "Delay Wear", 0, 100, 0},
        {"dly.flutter", "Delay Flutter", 0, 100, 0},
        {"dly.mod", "Delay Drift", 0, 100, 0},
        {"dly.phaser", "Delay Phaser", 0, 100, 0},
        {"dly.locut", "Delay Low Cut", 20, 1200, 20},
        {"dly.hicut", "Delay High Cut", 1200, 20000, 20000},
        {"ingain", "Input", -24, 12, 0},
        {"outgain", "Output", -24, 12, 0},
        {"on", "On", 0, 1, 1},
        {"chain.order", "Chain Order", 0, 23, 0},
        {"eq.pos", "EQ Position", 0, 1, 0},
    };
    LayoutHolder holder;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& p = holder.parameter (row.id);
        EXPECT_EQ (p.getName (64), row.name);
        EXPECT_FLOAT_EQ (p.getNormalisableRange().start, row.start);
        EXPECT_FLOAT_EQ (p.getNormalisableRange().end, row.end);
        EXPECT_FLOAT_EQ (holder.defaultOf (row.id), row.defaultValue);
    }
    // The cuts' skews put 120 Hz and 4000 Hz at the middle of their travel.
    EXPECT_NEAR (holder.parameter ("dly.locut").convertFrom0to1 (0.5f), 120.0f, 0.01f);
    // Without the skew the middle would be (1200 + 20000) / 2 = 10600 Hz.
    EXPECT_NEAR (holder.parameter ("dly.hicut").convertFrom0to1 (0.5f), 4000.0f, 0.1f);
}

TEST (TalvikLayout, TextsNameWhatTheValuesDo)
{
    LayoutHolder holder;
    // The chain orders count through the 24 permutations of Gln, Mod, Dly, Rev in sequence, six
    // for each first unit. Order 13 is 2 x 6 + 1: the third unit, Dly, comes first, and the second
    // arrangement of the remaining three is Gln-Rev-Mod.
    const std::tuple<const char*, float, const char*> rows[] = {
        {"chain.order", 0, "Gln-Mod-Dly-Rev"},
        {"chain.order", 13, "Dly-Gln-Rev-Mod"},
        {"chain.order", 23, "Rev-Dly-Mod-Gln"},
        {"dly.ltime", 5.0f / 14.0f, "1/8"},
        {"dly.rtime", 8.0f / 14.0f, "1/4"},
        {"dly.dtype", 2, "Ping Pong"},
        {"ingain", -24, "-24.0 dB"},
        {"dly.level", 3, "+3.0 dB"},
        {"dly.fb", 35, "35 %"},
        {"dly.locut", 250, "250 Hz"},
        {"dly.hicut", 1500, "1.5 kHz"},
        {"eq.pos", 1, "Post"},
        {"gln.engine", 0, "Ring Mod"},
        {"mod.engine", 1, "Tremolo"},
        {"rev.engine", 2, "Studio"},
    };
    for (const auto& [id, value, text] : rows)
        EXPECT_EQ (holder.textAt (id, value), text) << id << " " << value;

    // The layout's own defaults: Ring Mod, Tremolo and Studio, all on, the EQ before the chain, linked times.
    EXPECT_EQ (holder.defaultOf ("gln.engine"), 0);
    EXPECT_EQ (holder.defaultOf ("mod.engine"), 1);
    EXPECT_EQ (holder.defaultOf ("rev.engine"), 2);
    for (const char* id : {"gln.on", "mod.on", "rev.on", "dly.sync"})
        EXPECT_EQ (holder.defaultOf (id), 1) << id;
}
} // namespace
