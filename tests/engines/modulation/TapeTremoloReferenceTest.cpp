#include "shared/engines/modulation/TremoloEngine.h"
#include "shared/engines/modulation/tape/TapeEngine.h"
#include "tests/engines/modulation/ReferenceSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

struct TapeSettings
{
    float saturation, wear, noise, flutter, stereo;

    void applyTo (TapeEngine& tape) const
    {
        tape.saturation = saturation;
        tape.wear = wear;
        tape.noise = noise;
        tape.flutter = flutter;
        tape.stereo = stereo;
    }
};

/** The Tape engine in place; mono runs the left channel alone (and keeps the right as it came). */
juce::AudioBuffer<float> renderTape (TapeSettings first, TapeSettings later, bool mono)
{
    TapeEngine tape;
    return renderWithChange (tape, first, later,
                             [=] (TapeEngine& t, float* left, float* right, int n)
                             { t.process (left, mono ? nullptr : right, n); });
}

struct TremoloSettings
{
    float amount, shape, tube, period, attack;

    void applyTo (TremoloEngine& tremolo) const
    {
        tremolo.amount = amount;
        tremolo.shape = shape;
        tremolo.tube = tube;
        tremolo.period = period;
        tremolo.attack = attack;
    }
};

juce::AudioBuffer<float> renderTremolo (TremoloSettings first, TremoloSettings later)
{
    TremoloEngine tremolo;
    return renderWithChange (tremolo, first, later,
                             [] (TremoloEngine& t, float* left, float* right, int n)
                             { t.process (left, right, n, TremoloSyncInfo{}); });
}

// The settings that the speed work must not change the sound of: every tape stage on at once (the synthesised hiss
// included, which plays from a fixed seed), a mono copy whose stages glide in and out, and tremolos on both sides of
// their shape range with and without the tube and the onset ducking.
TEST (TapeAndTremoloReferences, RendersNullAgainstTheirReferences)
{
    constexpr TapeSettings everyStage{0.35f, 0.3f, 0.0f, 0.25f, 1.0f};
    constexpr TapeSettings everyStageHissing{0.6f, 0.8f, 0.7f, 1.0f, 1.0f};
    constexpr TapeSettings cleanCopy{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    constexpr TremoloSettings triangleTube{0.5f, 0.5f, 0.5f, 0.3f, 0.5f};
    constexpr TremoloSettings squareDeep{1.0f, 1.0f, 0.0f, 0.07f, 0.0f};
    expectEveryRenderNulls ({
        {"tape", [=] { return renderTape (everyStage, everyStageHissing, false); }},
        {"tape-mono-gliding-in", [=] { return renderTape (cleanCopy, everyStageHissing, true); }},
        {"tape-stereo-gliding-out", [=] { return renderTape (everyStageHissing, cleanCopy, false); }},
        {"tremolo", [=] { return renderTremolo (triangleTube, triangleTube); }},
        {"tremolo-ramping-to-square", [=] { return renderTremolo (triangleTube, squareDeep); }},
    });
}
} // namespace
