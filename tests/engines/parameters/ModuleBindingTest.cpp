/*
 * Checks the parts shared by the module bindings: band mixes and crossovers read through
 * BandSplitRecords, the common on, mix, tone and level controls, the level law and the engine
 * selection. Most tests write a BoundLayout, apply or read the records and compare plain fields
 * without rendering. The last one renders two modules side by side, because the length of a
 * crossfade shows only in the audio. Damaged values enter through force, and each reader has its
 * own rule for them: clamp, fall back to zero or keep the previous choice.
 */
#include "shared/engines/glitchen/GlitchenModule.h"
#include "shared/engines/parameters/GlitchenBinding.h"
#include "tests/engines/parameters/BoundLayout.h"
#include "tests/support/Signals.h"

#include <cmath>
#include <limits>

namespace
{
using namespace qel::fx;
using kestrune::test::BoundLayout;

constexpr double fs = 48000.0;

TEST (BandSplitRecords, SnapTheBandMixesOnlyInTheSnappedForm)
{
    struct Case
    {
        BandMixes mixes;
        float stored, expected;
    };
    // The snapped form pulls a mix within 0.0001 of either end onto that end, the distance itself
    // included at the low end: 0.0001 becomes 0 and 0.99995 becomes 1. The raw form hands the same
    // stored values on unchanged.
    const Case cases[] = {
        {BandMixes::snapped, 0.00005f, 0.0f}, {BandMixes::snapped, 0.0001f, 0.0f},
        {BandMixes::snapped, 0.99995f, 1.0f}, {BandMixes::snapped, 0.5f, 0.5f},
        {BandMixes::raw, 0.00005f, 0.00005f}, {BandMixes::raw, 0.99995f, 0.99995f},
    };

    for (const bool shared : {false, true})
    {
        BoundLayout layout (glitchenFamily, BoundLayout::namingFor (glitchenFamily, shared));
        for (const auto& c : cases)
        {
            // Engine 2 (Rust); the splits pass unsnapped in both forms.
            layout.set ("rust.band.lo", c.stored);
            layout.set ("rust.band.mid", c.stored);
            layout.set ("rust.band.hi", c.stored);
            layout.set ("rust.split.lo", 120.0f);
            layout.set ("rust.split.hi", 7000.0f);
            const BandSplitRecords records (layout.state, glitchenFamily, layout.naming);
            const auto s = records.settings (2, c.mixes);

            SCOPED_TRACE (testing::Message() << "shared " << shared << ", stored " << c.stored);
            EXPECT_FLOAT_EQ (s.low, c.expected);
            EXPECT_FLOAT_EQ (s.mid, c.expected);
            EXPECT_FLOAT_EQ (s.high, c.expected);
            // The splits are compared with a tolerance because set takes them through the
            // normalised range and back, which can round them.
            EXPECT_NEAR (s.splitLowHz, 120.0f, 0.01f);
            EXPECT_NEAR (s.splitHighHz, 7000.0f, 0.1f);
        }

        // A mix that is not a number cannot reach the module as one.
        layout.force ("rust.band.lo", std::numeric_limits<float>::quiet_NaN());
        const BandSplitRecords records (layout.state, glitchenFamily, layout.naming);
        // The comparison would fail for a NaN, which equals nothing, so it proves that the damaged
        // mix was replaced by 0.
        EXPECT_EQ (records.settings (2, BandMixes::snapped).low, 0.0f);
    }
}

TEST (BandSplitRecords, ClampTheEngineIndexIntoTheList)
{
    BoundLayout layout (modulationFamily, {});
    // Every engine gets its own split, 100 Hz for the first up to 150 Hz for the sixth, so the
    // frequency read back tells which engine's record was used. The part name already ends in its
    // dot.
    for (size_t e = 0; e < modulationEngines.size(); ++e)
        layout.set (std::string (modulationEngines[e].part) + "split.lo", 100.0f + 10.0f * float (e));

    const BandSplitRecords records (layout.state, modulationFamily, layout.naming);
    ASSERT_EQ (records.size(), 6);
    // Index -3 lands on the first engine and 99 on the last, while 3 is within the list and reads
    // 130 Hz.
    EXPECT_NEAR (records.settings (-3, BandMixes::raw).splitLowHz, 100.0f, 0.01f);
    EXPECT_NEAR (records.settings (3, BandMixes::raw).splitLowHz, 130.0f, 0.01f);
    EXPECT_NEAR (records.settings (99, BandMixes::raw).splitLowHz, 150.0f, 0.01f);
}

TEST (BandSplitRecords, PinEveryCrossoverOfTheFamily)
{
    for (const bool shared : {false, true})
    {
        BoundLayout layout (reverbFamily, BoundLayout::namingFor (reverbFamily, shared));
        const BandSplitRecords records (layout.state, reverbFamily, layout.naming);

        const juce::String prefix = layout.naming.identifierPrefix;
        // The map starts with one entry that is no crossover and must survive, and one crossover
        // at 999 Hz that must be overwritten.
        std::map<juce::String, float> pinned{{"dly.mix", 33.0f}, {prefix + "space.split.lo", 999.0f}};
        records.pinCrossovers (pinned);

        // One foreign entry plus two crossovers per engine; the crossover already present is
        // replaced and adds nothing. The size has to be checked before the lookups below, because
        // operator[] inserts a missing key and would change the count.
        EXPECT_EQ (pinned.size(), 1u + 2u * reverbEngines.size());
        EXPECT_EQ (pinned["dly.mix"], 33.0f);
        for (const auto& engine : reverbEngines)
        {
            EXPECT_EQ (pinned[prefix + engine.part + "split.lo"], 250.0f) << engine.part;
            EXPECT_EQ (pinned[prefix + engine.part + "split.hi"], 2500.0f) << engine.part;
        }
    }
}

TEST (ModuleBinding, WritesTheCommonControls)
{
    struct Case
    {
        const char* what;
        bool sounding;
        float on, mix, tone, levelDb;
        bool forced; // mix, tone and level written past their ranges
        bool expectOn;
        float expectMix, expectTone, expectLevel;
    };
    // The module is on only if the unit is switched on and the caller says it is sounding. Mix and
    // tone are percentages divided by 100, and level is a gain, so -6 dB is 10^(-6/20) = 0.501187.
    // In the "gate closed" row tone moves from -0.3 to 0, which shows that the controls are
    // written even while the module is off. Values that are not numbers all become 0, which for
    // level means silence, not unity.
    const Case cases[] = {
        {"plain", true, 1, 50, -30, 0, false, true, 0.5f, -0.3f, 1.0f},
        {"gate closed", false, 1, 50, 0, 0, false, false, 0.5f, 0.0f, 1.0f},
        {"unit off", true, 0, 50, 0, 0, false, false, 0.5f, 0.0f, 1.0f},
        {"-6 dB", true, 1, 100, 100, -6, false, true, 1.0f, 1.0f, 0.501187f},
        {"near 0 dB is unity", true, 1, 0, 0, 0.0005f, true, true, 0.0f, 0.0f, 1.0f},
        {"past the ranges", true, 1, 150, -250, -100, true, true, 1.0f, -1.0f, 0.0f},
        {"not a number", true, 1, NAN, NAN, NAN, true, true, 0.0f, 0.0f, 0.0f},
    };

    for (const bool shared : {false, true})
    {
        BoundLayout layout (glitchenFamily, BoundLayout::namingFor (glitchenFamily, shared));
        const ModuleBinding binding (layout.state, glitchenFamily, layout.naming, BandMixes::raw);
        // One module serves all rows, so a control that a push failed to write would keep the
        // value of the row before. It needs no prepare, as no audio runs through it.
        GlitchenModule module;

        for (const auto& c : cases)
        {
            layout.set ("on", c.on);
            if (c.forced)
            {
                layout.force ("mix", c.mix);
                layout.force ("tone", c.tone);
                layout.force ("level", c.levelDb);
            }
            else
            {
                layout.set ("mix", c.mix);
                layout.set ("tone", c.tone);
                layout.set ("level", c.levelDb);
            }
            binding.applyTo (module, c.sounding);

            SCOPED_TRACE (testing::Message() << c.what << ", shared " << shared);
            EXPECT_EQ (module.on, c.expectOn);
            EXPECT_NEAR (module.mix, c.expectMix, 1e-6f);
            EXPECT_NEAR (module.tone, c.expectTone, 1e-6f);
            EXPECT_NEAR (module.level, c.expectLevel, 1e-6f);
        }
    }
}

// The single effects' level law serves the shared layout too: over the level range it stays within 1e-4 of
// 10^(dB/20), and it is exactly 1 at 0 dB and 0 from -100 dB down.
TEST (ModuleBinding, LevelGainFollowsTheDecibelLaw)
{
    // Counting in whole thousandths of a decibel keeps rounding errors from adding up over the
    // 24001 values. ASSERT stops at the first miss, where EXPECT could report thousands.
    for (int step = -12000; step <= 12000; ++step)
    {
        const float db = float (step) * 0.001f;
        ASSERT_NEAR (raw::levelGain (db), std::pow (10.0, db / 20.0), 1e-4) << db;
    }
    EXPECT_EQ (raw::levelGain (0.0f), 1.0f);
    EXPECT_EQ (raw::levelGain (-100.0f), 0.0f);
    EXPECT_EQ (raw::levelGain (-150.0f), 0.0f);
}

// Two units hear the same sine; one sits on the compressor from the start, the other is switched to it by the
// "engine" parameter. All engines run in both, so once the 40 ms crossfade (1920 samples at 48 kHz) is over the
// two outputs agree.
TEST (ModuleBinding, EngineChangeCrossfadesOverFortyMilliseconds)
{
    // Each module has its own layout, so changing the engine in one cannot reach the other.
    BoundLayout switched (glitchenFamily, {}), reference (glitchenFamily, {});
    for (auto* layout : {&switched, &reference})
        layout->set ("mix", 100.0f);
    reference.set ("engine", 4.0f);

    const GlitchenBinding switchedBinding (switched.state, switched.naming, BandMixes::snapped);
    const GlitchenBinding referenceBinding (reference.state, reference.naming, BandMixes::snapped);
    GlitchenModule a, b;
    // The engine choice is pushed before prepare, so each module is prepared with its own
    // selection already in place.
    switchedBinding.applyTo (a, true);
    referenceBinding.applyTo (b, true);
    a.prepare (fs, 512);
    b.prepare (fs, 512);

    const auto x = kestrune::test::sine (220.0, fs, 8192);
    // Both halves are 4096 samples, eight whole blocks of 512, so the second render carries on the
    // sine where the first one stopped.
    const auto head = std::vector<float> (x.begin(), x.begin() + 4096);
    const auto tail = std::vector<float> (x.begin() + 4096, x.end());
    // The output is dropped; this run only gives both modules the same signal history, without
    // which their engines could still differ after the fade.
    kestrune::test::render (
        a, [&] { switchedBinding.applyTo (a, true); }, head);
    kestrune::test::render (
        b, [&] { referenceBinding.applyTo (b, true); }, head);
    ASSERT_EQ (a.getCurrentEngine(), 0);

    // The change reaches the module with the first push of the next render, so the fade starts at
    // sample 0 of tail and indices in outA count from its start.
    switched.set ("engine", 4.0f);
    const auto outA = kestrune::test::render (
        a, [&] { switchedBinding.applyTo (a, true); }, tail);
    const auto outB = kestrune::test::render (
        b, [&] { referenceBinding.applyTo (b, true); }, tail);
    EXPECT_EQ (a.getCurrentEngine(), 4);

    // The index of the last sample at which the outputs differ marks the end of the fade. It stays
    // at -1 if they never differ, which fails the lower bound. That bound is 1900 and not 1919
    // because the old engine's share can fall below the 1e-5 threshold a little before the fade
    // ends.
    int lastDifferent = -1;
    for (int i = 0; i < outA.getNumSamples(); ++i)
        if (std::abs (outA.getSample (0, i) - outB.getSample (0, i)) > 1e-5f)
            lastDifferent = i;
    EXPECT_GE (lastDifferent, 1900);
    EXPECT_LT (lastDifferent, 1920);

    // An index outside the list, or one that is not a number, leaves the compressor selected.
    for (const float damaged : {5.0f, 7.5f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        // The index is not clamped as in BandSplitRecords: -1 would then select engine 0, but the
        // module stays on 4.
        switched.force ("engine", damaged);
        switchedBinding.applyTo (a, true);
        EXPECT_EQ (a.getCurrentEngine(), 4) << damaged;
    }
}
} // namespace
