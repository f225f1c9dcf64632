/*
 * Tests the parts a single-engine product wraps around its effect: the band mix and crossover
 * parameters, their readout per engine, their protection from randomising, the clean-up of output
 * samples, and the level text and gain. The band tests share a small processor whose parameter
 * tree holds the controls of two engines; they set plain values on it and read them back through
 * the bindings or the raw parameters.
 */
#include "shared/engines/parameters/RawValues.h"
#include "shared/services/presets/PresetStore.h"
#include "shared/single-engine/BandSplit.h"
#include "shared/single-engine/LevelParameter.h"
#include "shared/single-engine/SingleEngineProcessor.h"
#include "tests/support/BareProcessor.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune::test
{
namespace
{
    using qel::plugin::band_split::Engine;
    using qel::plugin::band_split::EngineList;

    // The first text is the prefix of the parameter IDs, the second the start of the names a user
    // sees.
    const EngineList twoEngines{{"ring.", "Ring Mod"}, {"spring.", "Spring"}};

    /** A tree of the two engines' band controls, as a product's layout would end. */
    struct BandTree : BareProcessor
    {
        // Built while the processor itself is still under construction, so layout() is static and
        // touches no member.
        juce::AudioProcessorValueTreeState state{*this, nullptr, "PARAMETERS", layout()};

        static juce::AudioProcessorValueTreeState::ParameterLayout layout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout l;
            qel::plugin::band_split::addParameters (l, twoEngines);
            return l;
        }

        void set (const juce::String& id, float plain)
        {
            auto* p = state.getParameter (id);
            // The setter takes a position from 0 to 1, so the plain value is converted first. The
            // ID must exist, as the pointer is not checked.
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }
    };
} // namespace

TEST (BandSplit, AddsFiveControlsPerEngineInListOrder)
{
    BandTree tree;
    juce::StringArray ids, names;
    for (auto* p : tree.getParameters())
    {
        // A cast to a reference throws on a parameter of another kind, so the test fails instead
        // of reading through a null pointer.
        ids.add (dynamic_cast<juce::RangedAudioParameter&> (*p).getParameterID());
        names.add (p->getName (64));
    }
    EXPECT_EQ (ids.joinIntoString (" "),
               "ring.band.lo ring.band.mid ring.band.hi ring.split.lo ring.split.hi "
               "spring.band.lo spring.band.mid spring.band.hi spring.split.lo spring.split.hi");
    EXPECT_EQ (names[0], "Ring Mod Low Band Mix");
    EXPECT_EQ (names[4], "Ring Mod Mid/High Split");

    auto& mix = *tree.state.getParameter ("ring.band.mid");
    EXPECT_EQ (mix.getText (1.0f, 16), "100 %");
    EXPECT_EQ (mix.getText (0.0f, 16), "0 %");
    EXPECT_FLOAT_EQ (mix.getValueForText ("50"), 0.5f);
    auto& split = *tree.state.getParameter ("ring.split.lo");
    EXPECT_EQ (split.getText (split.convertTo0to1 (2500.0f), 16), "2.5 kHz");
    // The unit is chosen before rounding: 999.6 is below 1000, so it stays in Hz and rounds up to
    // "1000 Hz" rather than "1.0 kHz".
    EXPECT_EQ (split.getText (split.convertTo0to1 (999.6f), 16), "1000 Hz");
    EXPECT_EQ (split.getText (split.convertTo0to1 (250.0f), 16), "250 Hz");
    EXPECT_NEAR (split.convertFrom0to1 (0.5f), 693.0f, 0.5f);
}

TEST (BandSplit, RecordsAreReadByClampedEngineIndexWithTheMixesSnapped)
{
    BandTree tree;
    // Within a ten-thousandth of either end a mix must read as exactly 0 or 1, hence the exact
    // comparisons below, while 0.5 passes through.
    tree.set ("spring.band.lo", 0.00005f);
    tree.set ("spring.band.mid", 0.99995f);
    tree.set ("spring.band.hi", 0.5f);
    tree.set ("spring.split.lo", 100.0f);
    const qel::plugin::band_split::Bindings bindings (tree.state, twoEngines);
    ASSERT_EQ (bindings.size(), 2);

    // With two engines the last index is 1, so 2 and 99 both read the second engine's record;
    // below, -3 reads the first's.
    for (const int index : {1, 2, 99})
    {
        const auto s = bindings.settings (index);
        EXPECT_EQ (s.low, 0.0f) << index;
        EXPECT_EQ (s.mid, 1.0f) << index;
        EXPECT_FLOAT_EQ (s.high, 0.5f) << index;
        EXPECT_NEAR (s.splitLowHz, 100.0f, 0.01f) << index;
    }
    EXPECT_EQ (bindings.settings (-3).low, 1.0f); // the first engine's, still neutral
}

TEST (BandSplit, RandomisingKeepsEveryCrossoverAndEveryBandMix)
{
    const TestHome home;
    BandTree tree;
    // Moved off its neutral 1.0, so that a mix that is kept can be told from one that is reset.
    tree.set ("ring.band.lo", 0.25f);
    qel::plugin::PresetStore store (tree.state, "Band Test", {}, home.folder());
    const qel::plugin::band_split::Bindings bindings (tree.state, twoEngines);
    store.pinnedValues["ring.split.lo"] = 1000.0f; // pinned before, overwritten
    bindings.pinCrossovers (store.pinnedValues);
    // Two engines with two crossovers each make four entries: the 1000 Hz planted above was
    // replaced, not added to. The band mixes are not among them, yet must stay put as well.
    EXPECT_EQ (store.pinnedValues.size(), 4u);

    // Several rounds, since a single random draw could land near the old value by chance.
    for (int round = 0; round < 5; ++round)
    {
        store.randomize (1.0f);
        for (const char* prefix : {"ring.", "spring."})
        {
            EXPECT_NEAR (tree.state.getRawParameterValue (juce::String (prefix) + "split.lo")->load(), 250.0f, 0.01f);
            EXPECT_NEAR (tree.state.getRawParameterValue (juce::String (prefix) + "split.hi")->load(), 2500.0f, 0.1f);
        }
        EXPECT_FLOAT_EQ (tree.state.getRawParameterValue ("ring.band.lo")->load(), 0.25f);
        EXPECT_FLOAT_EQ (tree.state.getRawParameterValue ("spring.band.hi")->load(), 1.0f);
    }
}

TEST (SingleEngineShell, TheOutputIsSanitised)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Non-finite samples become silence, infinities included, rather than being clamped; finite
    // ones are held to ±1000 and otherwise left untouched.
    const float in[] = {nan, inf, -inf, 5000.0f, -5000.0f, 1000.0f, 0.3f, -999.5f};
    const float out[] = {0.0f, 0.0f, 0.0f, 1000.0f, -1000.0f, 1000.0f, 0.3f, -999.5f};
    // One channel more than the call below asks for, to show that the clean-up stops at the count
    // it is given.
    juce::AudioBuffer<float> buffer (3, 8);
    for (int channel = 0; channel < 3; ++channel)
        buffer.copyFrom (channel, 0, in, 8);
    qel::plugin::sanitiseOutput (buffer, 2, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), out[i]) << i;
        EXPECT_EQ (buffer.getSample (1, i), out[i]) << i;
    }
    EXPECT_TRUE (std::isnan (buffer.getSample (2, 0))); // beyond the channels asked for
}

TEST (SingleEngineShell, LevelTextAndGain)
{
    EXPECT_EQ (qel::plugin::decibelText (3.5f), "+3.5 dB");
    EXPECT_EQ (qel::plugin::decibelText (0.0f), "0.0 dB");
    // Rounds to zero at one decimal, and must then show neither a minus nor a plus sign.
    EXPECT_EQ (qel::plugin::decibelText (-0.04f), "0.0 dB");
    EXPECT_EQ (qel::plugin::decibelText (-6.0f), "-6.0 dB");

    // Exactly unity within a thousandth of a decibel; silence from -100 dB down.
    EXPECT_EQ (qel::fx::raw::levelGain (0.0005f), 1.0f);
    EXPECT_EQ (qel::fx::raw::levelGain (-0.0005f), 1.0f);
    EXPECT_EQ (qel::fx::raw::levelGain (-100.0f), 0.0f);
    EXPECT_EQ (qel::fx::raw::levelGain (-140.0f), 0.0f);
    // The usual amplitude rule: 10^(-6/20) is 0.501187, and 10^(12/20) is 3.981072.
    EXPECT_NEAR (qel::fx::raw::levelGain (-6.0f), 0.501187f, 1e-6f);
    EXPECT_NEAR (qel::fx::raw::levelGain (12.0f), 3.981072f, 1e-5f);
}
} // namespace kestrune::test
