#include "shared/services/header/NoteTracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel::plugin::webface
{
namespace
{
    constexpr double tick = 0.022; // s, the editor timer

    /** A clean, refined reading long after any onset: confidence 1. */
    fx::YinResult reading (double hz, double secondsSinceOnset = 1.0e9)
    {
        fx::YinResult r;
        r.frequency = static_cast<float> (hz);
        r.coarseFrequency = r.frequency;
        r.aperiodicity = 0.02f;
        r.rms = 0.3f;
        r.secondsSinceOnset = secondsSinceOnset;
        r.refined = true;
        return r;
    }

    /** The frequency that many cents above MIDI note. */
    double hzOf (int note, double cents = 0.0)
    {
        return 440.0 * std::exp2 ((note - 69 + cents / 100.0) / 12.0);
    }

    constexpr int a4 = 69;
    constexpr int aSharp4 = 70;
} // namespace

TEST (NoteTracker, AcquiresAtOnceAndSwitchesOnTheThirdConfidentReadingOfAnotherNote)
{
    NoteTracker tracker;
    auto shown = tracker.update (reading (hzOf (a4, 3.0)), tick);
    EXPECT_TRUE (shown.signal);
    EXPECT_FALSE (shown.holding);
    EXPECT_EQ (shown.note, a4);
    EXPECT_NEAR (shown.cents, 3.0, 0.01);
    EXPECT_NEAR (shown.hz, hzOf (a4, 3.0), 0.01);

    // A#: two readings keep A, its cents untouched (a semitone off is no glide); the third switches.
    for (int i = 0; i < 2; ++i)
    {
        shown = tracker.update (reading (hzOf (aSharp4)), tick);
        EXPECT_EQ (shown.note, a4) << "reading " << i + 1;
        EXPECT_NEAR (shown.cents, 3.0, 0.01);
    }
    shown = tracker.update (reading (hzOf (aSharp4)), tick);
    EXPECT_EQ (shown.note, aSharp4);
    EXPECT_NEAR (shown.cents, 0.0, 0.01);

    // Candidates must agree: alternating B and C never reach three in a row, nor does a reading near the note
    // in between count towards them.
    for (const int note : {71, 72, 71, 72, 71, aSharp4, 71, 71})
        EXPECT_EQ (tracker.update (reading (hzOf (note)), tick).note, aSharp4) << "after a reading of " << note;
    EXPECT_EQ (tracker.update (reading (hzOf (71)), tick).note, 71);
}

TEST (NoteTracker, ReadingsThatAreNotConfidentNeitherStartSwitchNorMoveTheNote)
{
    // Right after an onset the confidence is 0; an unrefined reading of aperiodicity 0.2 has 0.25 x 0.5.
    auto unrefined = reading (hzOf (a4));
    unrefined.refined = false;
    unrefined.aperiodicity = 0.2f;

    for (const auto& doubtful : {reading (hzOf (a4), 0.02), unrefined})
    {
        NoteTracker tracker;
        EXPECT_FALSE (tracker.update (doubtful, tick).signal);

        tracker.update (reading (hzOf (a4)), tick);
        for (int i = 0; i < 5; ++i)
        {
            auto other = doubtful;
            other.frequency = static_cast<float> (hzOf (aSharp4, 5.0));
            EXPECT_EQ (tracker.update (other, tick).note, a4);
        }
        auto near = doubtful;
        near.frequency = static_cast<float> (hzOf (a4, 10.0));
        EXPECT_NEAR (tracker.update (near, tick).cents, 0.0, doubtful.refined ? 1e-4 : 2.0)
            << "a zero confidence does not glide; a small one glides a little";
    }
}

TEST (NoteTracker, SmallDeviationsGlideAndLargeOnesJumpToTheMeanOfConsistentReadings)
{
    NoteTracker tracker;
    tracker.update (reading (hzOf (a4)), tick);

    // 10 cents is followed with a 0.2 s time constant: 10 (1 - e^(-0.022 / 0.2)) = 1.0417 cents after one tick.
    EXPECT_NEAR (tracker.update (reading (hzOf (a4, 10.0)), tick).cents, 10.0 * (1.0 - std::exp (-tick / 0.2)), 0.01);

    // About 40 cents: no glide; the 4th reading within 8 cents of the running mean moves the anchor to the mean.
    const double readingsCents[] = {38.0, 42.0, 40.0, 44.0};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (tracker.update (reading (hzOf (a4, readingsCents[i])), tick).cents, 1.04, 0.01) << i;
    auto shown = tracker.update (reading (hzOf (a4, readingsCents[3])), tick);
    EXPECT_NEAR (shown.cents, 41.0, 0.05);
    EXPECT_NEAR (shown.hz, hzOf (a4, 41.0), 0.01);

    // 60 cents (still within 0.65 semitone of A): the display is clamped, the frequency is not.
    for (int i = 0; i < 4; ++i)
        shown = tracker.update (reading (hzOf (a4, 60.0)), tick);
    EXPECT_EQ (shown.note, a4);
    EXPECT_FLOAT_EQ (shown.cents, 50.0f);
    EXPECT_NEAR (shown.hz, hzOf (a4, 60.0), 0.02);
}

TEST (NoteTracker, UnusableReadingsHoldTheNoteForASecondThenClearIt)
{
    auto quiet = reading (hzOf (a4));
    quiet.rms = 0.0017f; // just below 10^-2.75
    auto noisy = reading (hzOf (a4));
    noisy.aperiodicity = 0.36f;
    const fx::YinResult nothing;

    for (const auto& unusable : {quiet, noisy, nothing})
    {
        NoteTracker tracker;
        tracker.update (reading (hzOf (a4, 7.0)), tick);

        double held = 0.0;
        TunerDisplay shown;
        while ((shown = tracker.update (unusable, tick)).holding)
        {
            EXPECT_TRUE (shown.signal);
            EXPECT_EQ (shown.note, a4);
            EXPECT_NEAR (shown.cents, 7.0, 0.01);
            held += tick;
        }
        // Held while less than 1 s had passed since the last reading: 45 ticks of 22 ms.
        EXPECT_NEAR (held, 45 * tick, 1e-9);
        EXPECT_FALSE (shown.signal);
        EXPECT_EQ (shown.note, 0);
        EXPECT_EQ (shown.cents, 0.0f);
        EXPECT_EQ (shown.hz, 0.0f);

        // Cleared means acquired afresh: the next good reading shows at once.
        EXPECT_EQ (tracker.update (reading (hzOf (60)), tick).note, 60);
    }
}
} // namespace qel::plugin::webface
