/*
 * Feeds a unit impulse through the state-variable low-pass and reads the level of its response at
 * single frequencies, first against a second-order Butterworth curve and then at both limits of
 * the cutoff range.
 */
#include "shared/engines/dsp/StateVariable.h"

#include "tests/engines/glitchen/GlitchenTestSupport.h"
#include "tests/support/Measures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::glitchen;

constexpr double fs = 44100.0;

TEST (StateVariableLowPass, IsASecondOrderButterworth)
{
    for (double cornerHz : {300.0, 1000.0, 10000.0})
    {
        const auto c = svfCoefficients (cornerHz, fs);
        StateVariableLowPass filter;
        std::vector<float> ir (8192);
        for (size_t i = 0; i < ir.size(); ++i)
            ir[i] = filter.process (i == 0 ? 1.0f : 0.0f, c);

        for (double ratio : {0.25, 1.0, 2.0})
        {
            const double hz = std::min (cornerHz * ratio, 20000.0);
            EXPECT_NEAR (responseDbAt (ir, hz, fs), butterworthDb (2, hz, cornerHz, fs), 0.02)
                << cornerHz << " Hz corner at " << hz << " Hz";
        }
    }
}

TEST (StateVariableLowPass, CutoffIsKeptBetween10HzAndJustBelowNyquist)
{
    const auto response = [] (double requestedHz, double hz)
    {
        const auto c = svfCoefficients (requestedHz, fs);
        StateVariableLowPass filter;
        // 65536 samples are about 1.5 s, some 15 periods of the 10 Hz corner; 8192 would hold
        // fewer than two and cut its ringing short.
        std::vector<float> ir (1 << 16);
        for (size_t i = 0; i < ir.size(); ++i)
            ir[i] = filter.process (i == 0 ? 1.0f : 0.0f, c);
        return responseDbAt (ir, hz, fs);
    };
    // The level at the corner is -3.01 dB, so that reading locates it: 1 Hz and NaN land on 10 Hz,
    // 30 kHz on 21609 Hz.
    EXPECT_NEAR (response (1.0, 10.0), -3.01, 0.05);
    EXPECT_NEAR (response (std::nan (""), 10.0), -3.01, 0.05);
    EXPECT_NEAR (response (30000.0, 0.49 * fs), -3.01, 0.05);
}
} // namespace
