/*
 * Pins down the texts a host shows for parameter values, the number, order and kind of the
 * parameters, and the arithmetic behind divisions, periods and levels. The fixture's tests ask a
 * processor's parameters, while the last test calls the free functions directly. No audio is
 * played.
 */
#include "MirrelHarness.h"
#include "layout/MirrelDivisions.h"
#include "layout/MirrelTexts.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::mirrel;

class MirrelLayout : public mirrel_test::ProcessorTest
{
protected:
    KestruneMirrelProcessor processor{juce::File{}};

    // Takes the value in the parameter's own units, such as 800 for 800 Hz, and normalises it
    // because getText expects 0..1. The id has to exist.
    juce::String hostText (const char* id, float value)
    {
        auto* p = processor.parameterState().getParameter (id);
        return p->getText (p->convertTo0to1 (value), 32);
    }
};

TEST_F (MirrelLayout, HostTextsOfTheValues)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const std::vector<Case> cases{
        {"density", 7.0f / 18.0f, "1/4T"},
        {"offset", 12.0f / 19.0f, "1/4T"},
        {"offset", 0.0f, "0 ms"},
        {"offset", 1.0f, "1/1."},
        {"ltime", 0.357f, "1/8"},
        {"rtime", 0.357f, "1/8"},
        {"lforate", 0.3f, "2"},
        {"lforate", 0.0f, "4"},
        {"lforate", 1.0f, "1/8"},
        {"size", 0.5f, "120 ms"},
        {"size", 1.0f, "1.00 s"},
        {"size", 0.0f, "30 ms"},
        {"filter", 100.0f, "Open"},
        {"filter", 99.9f, "> 20 kHz"},
        {"filter", 0.0f, "20 Hz"},
        {"filter", 90.0f, "6.8 kHz"},
        {"dry", 0.0f, "-inf dB"},
        {"dry", 75.0f, "0.0 dB"},
        {"grains", 100.0f, "+6.0 dB"},
        {"dry", 50.0f, "-8.5 dB"},
        {"rlocut", 800.0f, "800 Hz"},
        {"rlocut", 70.0f, "70 Hz"},
        {"decay", 0.5f, "0.50 s"},
        {"decay", 3.0f, "3.00 s"},
        {"level", 0.0f, "0.0 dB"},
        {"level", -3.5f, "-3.5 dB"},
        {"level", 12.0f, "12.0 dB"},
        {"shape", 55.0f, "55 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (hostText (c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST_F (MirrelLayout, DefaultsOrderAndKinds)
{
    // One of the 50 rows stands for the whole EQ group, which leaves 49 single parameters beside
    // its 45: 94 in all.
    const auto& parameters = processor.getParameters();
    // 50 rows, of which the EQ group is 45 parameters.
    ASSERT_EQ (parameters.size(), 49 + 45);
    const auto idAt = [&] (int i)
    { return dynamic_cast<juce::RangedAudioParameter*> (parameters[i])->getParameterID(); };
    EXPECT_EQ (idAt (0), "size");
    EXPECT_EQ (idAt (41), "shapefamily");
    EXPECT_EQ (idAt (42), "eq.on");
    // The group fills indexes 42 to 86, so the next row starts at 87. A host may address
    // parameters by index, so a new one in the middle would shift all that follow.
    EXPECT_EQ (idAt (42 + 45), "offset");
    EXPECT_EQ (idAt (parameters.size() - 2), "eq.pos");
    EXPECT_EQ (idAt (parameters.size() - 1), "loopsync");
    for (const char* meta : {"dry", "grains", "mlink"})
        EXPECT_TRUE (processor.parameterState().getParameter (meta)->isMetaParameter()) << meta;
    EXPECT_FALSE (processor.parameterState().getParameter ("level")->isMetaParameter());
    EXPECT_NEAR (processor.parameterState().getRawParameterValue ("offset")->load(), 12.0f / 19.0f, 1e-6f);
}

TEST (MirrelDivisions, RatesOffsetsAndLfoRows)
{
    // Offsets run the other way from rates and one row higher, as row 0 is "0 ms". Rate 7/18 is
    // row 11 and offset 12/19 is row 12, and both read "1/4T" above.
    EXPECT_FLOAT_EQ (offsetForRate (0.0f), 1.0f);         // "1/1."
    EXPECT_FLOAT_EQ (offsetForRate (1.0f), 1.0f / 19.0f); // "1/128"
    EXPECT_NEAR (lfoPeriodMs (1.0f), 30.0f, 1e-3f);
    EXPECT_NEAR (lfoPeriodMs (0.5f), 1000.0f, 0.1f);
    EXPECT_NEAR (lfoPeriodMs (0.0f), 8000.0f, 0.1f);
    // Always the free period, though the host text above gives "1/8" for the same 1.0.
    EXPECT_EQ (lfoRateText (0.5f), "1000 ms");
    EXPECT_EQ (lfoRateText (1.0f), "30.0 ms");
    EXPECT_FLOAT_EQ (lfoSyncBeats (0.3f), 8.0f); // row 4: 3.5 rounds to even
    // 10^0.3 is about 1.995, a gain of 6.0 dB.
    EXPECT_NEAR (mixLevelCurve (100.0f), std::pow (10.0f, 0.3f), 1e-5f);
    EXPECT_FLOAT_EQ (mixLevelCurve (-5.0f), 0.0f);
    // "1 Bar" and "2 Bars" in 7/8 (3.5 beats a bar).
    EXPECT_DOUBLE_EQ (stretchLengthBeats (4.0f, 3.5), 3.5);
    EXPECT_DOUBLE_EQ (stretchLengthBeats (5.0f, 3.5), 7.0);
    // Short lengths count in beats and ignore the bar: an eighth of this bar would be 0.4375.
    EXPECT_DOUBLE_EQ (stretchLengthBeats (1.0f, 3.5), 0.5);
}
} // namespace
