/*
 * Checks how modulation parameters held in a parameter tree turn into engine settings in a
 * ModulationModule. The tests write parameters through BoundLayout, push them together with a
 * tempo and read the engine fields back; one renders audio instead and measures the swell. A unit
 * is reused across the rows of a table, so each row writes the parameters its result depends on.
 * Values go through set when they lie in range and through force when the raw number itself
 * matters.
 */
#include "shared/engines/parameters/ModulationBinding.h"

#include "shared/engines/modulation/ModulationModule.h"
#include "tests/engines/parameters/BoundLayout.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"

#include <cmath>
#include <limits>

namespace
{
using namespace qel::fx;
using kestrune::test::BoundLayout;

constexpr double fs = 48000.0;
// Equal to 6/14, about 0.4286: eight steps of 1/14 below the top position 1.0, which reads as
// "1/32".
constexpr float quarterNote = 1.0f - 8.0f / 14.0f; // the rate position of "1/4"

// Member order matters: the binding is built from layout.state and layout.naming, so layout has to
// be declared before it. The module is prepared before the first push, for the 512-sample blocks
// that render uses by default.
struct ModulationUnit
{
    explicit ModulationUnit (bool shared = false)
        : layout (modulationFamily, BoundLayout::namingFor (modulationFamily, shared))
        , binding (layout.state, layout.naming, BandMixes::snapped)
    {
        module.prepare (fs, 512);
    }

    void push (double tempoBpm) { binding.applyTo (module, true, tempoBpm); }

    BoundLayout layout;
    const ModulationBinding binding;
    ModulationModule module;
};

// A host at 400 BPM counts as 300 BPM: a synced "1/4" then lasts 0.2 s, and a constant input through the tremolo
// at full depth and mix swells at 5 Hz.
TEST (ModulationBinding, SyncedTremoloFollowsTheClampedTempo)
{
    for (const bool shared : {false, true})
    {
        ModulationUnit unit (shared);
        auto& layout = unit.layout;
        layout.set ("engine", 1.0f);
        layout.set ("mix", 100.0f);
        layout.set ("trem.amount", 100.0f);
        layout.set ("trem.sync", 1.0f);
        layout.set ("trem.rate", quarterNote);

        const auto out = kestrune::test::render (
            unit.module, [&] { unit.push (400.0); }, std::vector<float> (int (3 * fs), 0.5f));
        // Dropping the first of three seconds leaves 96000 samples, ten swells at 5 Hz. At an
        // unclamped 400 BPM a beat would last 0.15 s and the swell would run at 6.67 Hz, far
        // outside the tolerance.
        const auto settled = kestrune::test::channelOf (out, 0, int (fs));
        EXPECT_NEAR (kestrune::test::dominantFrequency (settled, fs, 1.0, 50.0), 5.0, 0.05) << "shared " << shared;
    }
}

TEST (ModulationBinding, TremoloPeriods)
{
    struct Case
    {
        bool sync;
        float rate;
        double bpm, seconds;
    };
    // A synced period is beats × 60 / tempo: 0.125 × 60 / 120 = 0.0625 s, and one beat at 20 BPM
    // is 3 s. The free range is not linear, since a straight line would put 1005 ms in the middle.
    const Case cases[] = {
        {true, 1.0f, 120.0, 0.0625},    // "1/32" is 0.125 beats
        {true, quarterNote, 10.0, 3.0}, // 10 BPM counts as 20
        {false, 0.0f, 120.0, 2.0},      // the free range: 2000 ms down to 10 ms, 300 ms in the middle
        {false, 1.0f, 120.0, 0.01},     {false, 0.5f, 120.0, 0.3},
    };

    ModulationUnit unit;
    for (const auto& c : cases)
    {
        unit.layout.set ("trem.sync", c.sync ? 1.0f : 0.0f);
        unit.layout.set ("trem.rate", c.rate);
        unit.push (c.bpm);
        EXPECT_NEAR (unit.module.tremolo().period, c.seconds, c.seconds * 1e-4) << c.sync << " " << c.rate;
    }
}

// The Filter LFO's step per sample is one cycle per period: 30 ms to 3000 ms free, the division when synced.
TEST (ModulationBinding, FilterSettings)
{
    struct Case
    {
        float time;
        bool sync;
        double periodSeconds;
    };
    // The synced row reads position 0.5 as two thirds of a beat, a third of a second at 120 BPM.
    const Case cases[] = {{0.0f, false, 0.03}, {1.0f, false, 3.0}, {0.5f, true, (2.0 / 3.0) * 60.0 / 120.0}};

    ModulationUnit unit;
    for (const auto& c : cases)
    {
        unit.layout.set ("filter.time", c.time);
        unit.layout.set ("filter.sync", c.sync ? 1.0f : 0.0f);
        unit.push (120.0);
        // The increment is in cycles per sample, so times fs it is a frequency and its reciprocal
        // the period: 30 ms is 1440 samples, an increment of 1/1440.
        EXPECT_NEAR (1.0 / (unit.module.filter().increment * fs), c.periodSeconds, c.periodSeconds * 1e-4)
            << c.time << " " << c.sync;
    }

    struct Knobs
    {
        float frequency, q, wave; // the wave written raw: its integer part is the choice
        float centreHz, resonance, shape;
    };
    // Knob positions 0 and 100 give the ends of the ranges, 200 to 1600 Hz and 1.8 to 10. Wave 2.9
    // counts as choice 2, not rounded up to 3, and -1 must still yield a usable shape.
    const Knobs knobs[] = {{0, 0, 2.9f, 200, 1.8f, 1.0f}, {100, 100, -1, 1600, 10, 0.5f}, {0, 0, 1, 200, 1.8f, 0.25f}};
    for (const auto& k : knobs)
    {
        unit.layout.set ("filter.freq", k.frequency);
        unit.layout.set ("filter.q", k.q);
        unit.layout.force ("filter.wave", k.wave);
        unit.push (120.0);
        const auto& filter = unit.module.filter();
        EXPECT_NEAR (filter.centre, k.centreHz, 0.01f);
        EXPECT_NEAR (filter.q, k.resonance, 1e-4f);
        EXPECT_EQ (filter.wave, k.shape) << "wave " << k.wave;
    }
}

TEST (ModulationBinding, PitchSettings)
{
    struct Case
    {
        bool link;
        float high, low;
        bool idle;
    };
    // What counts as idle depends on the link: a linked 0.005 is idle, while an unlinked low
    // setting of only 0.001 keeps the engine running. Unlinked, both settings have to be zero in
    // these rows.
    const Case cases[] = {
        {true, 0.005f, 5.0f, true}, // the low setting follows the high one
        {true, 0.02f, 0.02f, false},
        {false, 0.0f, 0.001f, false},
        {false, 0.0f, 0.0f, true},
    };

    ModulationUnit unit;
    for (const auto& c : cases)
    {
        unit.layout.set ("pitch.link", c.link ? 1.0f : 0.0f);
        unit.layout.force ("pitch.high", c.high);
        unit.layout.force ("pitch.low", c.low);
        unit.push (120.0);
        EXPECT_EQ (unit.module.pitchIdle, c.idle) << c.link << " " << c.high << " " << c.low;
        // Exact equality works because force stores the float as given, without the trip through
        // the normalised range that set makes.
        EXPECT_EQ (unit.module.pitch().low, c.link ? c.high : c.low);
    }

    // "8 Bars" is 32 beats: at 120 BPM and 48 kHz, 768000 samples; a tempo that is not finite counts as 120 BPM.
    unit.layout.set ("pitch.rate", 7.0f);
    for (const double bpm : {120.0, std::numeric_limits<double>::quiet_NaN()})
    {
        unit.push (bpm);
        EXPECT_DOUBLE_EQ (unit.module.pitch().period, 768000.0);
    }
}

// The forced values lie past a limit and must arrive at that limit: attack 7 becomes 4, and
// saturation 250 % becomes 1. The values written by set are in range and show the scaling instead,
// such as a depth of 100 arriving as 5.
TEST (ModulationBinding, ClampsWhatReachesTheEngines)
{
    ModulationUnit unit;
    auto& layout = unit.layout;
    layout.force ("trem.attack", 7.0f);
    layout.force ("chorus.rate", 20.0f);
    layout.set ("chorus.depth", 100.0f);
    layout.set ("chorus.phase", 180.0f);
    layout.force ("phase.rate", 0.0f);
    layout.force ("tape.sat", 250.0f);
    layout.set ("tape.stereo", 0.0f);
    unit.push (120.0);

    auto& m = unit.module;
    EXPECT_EQ (m.tremolo().attack, 4.0f);
    EXPECT_EQ (m.chorus().rate, 8.0f);
    EXPECT_FLOAT_EQ (m.chorus().depth, 5.0f);
    EXPECT_FLOAT_EQ (m.chorus().phase, 0.33f);
    EXPECT_EQ (m.phaser().rate, 0.03f);
    EXPECT_EQ (m.tape().saturation, 1.0f);
    EXPECT_EQ (m.tape().stereo, 0.0f);

    // Infinity is not treated as a very large number: it gives 0, not the upper limit of 4. The
    // field held 4 from the push before, so the 0 also shows that it was rewritten.
    layout.force ("trem.attack", std::numeric_limits<float>::infinity());
    unit.push (120.0);
    EXPECT_EQ (m.tremolo().attack, 0.0f);
}

TEST (ModulationBinding, PushAndSyncAllocateNothing)
{
    ModulationUnit unit (true);
    PlayHeadSyncState sync;
    unit.layout.set ("engine", 5.0f);
    // The parameter change stays outside the guarded expression, so only the push itself is held
    // to the no-allocation rule.
    EXPECT_NO_ALLOCATION (unit.push (133.0));
    EXPECT_NO_ALLOCATION (unit.binding.syncToPlayHead (unit.module, sync, nullptr, 133.0, 512));
}
} // namespace
