#include "shared/engines/modulation/FilterEngine.h"
#include "shared/engines/modulation/PitchEngine.h"
#include "tests/engines/modulation/ReferenceSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

struct FilterSettings
{
    float centre, q, range, wave;
    bool stereo;
    double cycleSeconds;

    void applyTo (FilterEngine& filter) const
    {
        filter.centre = centre;
        filter.q = q;
        filter.range = range;
        filter.wave = wave;
        filter.stereo = stereo;
        filter.increment = 1.0 / (cycleSeconds * referenceSampleRate);
    }
};

juce::AudioBuffer<float> renderFilter (FilterSettings first, FilterSettings later, bool mono)
{
    FilterEngine filter;
    return renderWithChange (filter, first, later,
                             [=] (FilterEngine& f, float* left, float* right, int n)
                             { f.process (left, mono ? nullptr : right, n); });
}

struct PitchSettings
{
    float low, high;
    int wave;
    double cycleSeconds;

    void applyTo (PitchEngine& pitch) const
    {
        pitch.low = low;
        pitch.high = high;
        pitch.wave = wave;
        pitch.period = cycleSeconds * referenceSampleRate;
        pitch.pitchIsCurrent = true;
    }
};

juce::AudioBuffer<float> renderPitch (PitchSettings first, PitchSettings later)
{
    auto pitch = std::make_unique<PitchEngine>(); // large rings: kept off the stack
    return renderWithChange (*pitch, first, later,
                             [] (PitchEngine& p, float* left, float* right, int n)
                             { p.process (left, right, left, right, n); });
}

// The settings that the speed work must not change the sound of: a resonant stereo sweep and a mono one that moves
// its centre, resonance and shape; pitch shifts up and down along two waves, one jumping to new bounds mid-way.
TEST (FilterAndPitchReferences, RendersNullAgainstTheirReferences)
{
    constexpr FilterSettings resonantSquare{800.0f, 6.0f, 1.0f, 1.0f, true, 0.5};
    constexpr FilterSettings gentleRamp{300.0f, 2.0f, 0.4f, 0.25f, false, 0.2};
    constexpr PitchSettings octaveDownFifthUp{-12.0f, 7.0f, 0, 2.0};
    constexpr PitchSettings upAnOctave{3.0f, 12.0f, 5, 0.3};
    expectEveryRenderNulls ({
        {"filter", [=] { return renderFilter (resonantSquare, resonantSquare, false); }},
        {"filter-mono-moving", [=] { return renderFilter (gentleRamp, resonantSquare, true); }},
        {"pitch", [=] { return renderPitch (octaveDownFifthUp, octaveDownFifthUp); }},
        {"pitch-moving-up", [=] { return renderPitch (octaveDownFifthUp, upAnOctave); }},
    });
}
} // namespace
