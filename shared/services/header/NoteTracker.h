#pragma once

#include "shared/engines/analysis/YinPitchDetector.h"

namespace qel::plugin::webface
{
/** What the tuner shows. */
struct TunerDisplay
{
    bool signal = false;  // a note is displayed
    bool holding = false; // the note is held without a fresh reading
    int note = 0;         // MIDI note number
    float cents = 0.0f;   // deviation from the note, -50..50
    float hz = 0.0f;      // frequency of the steady pitch behind the display
};

/** Turns a stream of raw pitch readings into a steady note and cents display.

    A new note needs three confident readings of the same other note; small deviations glide the display with a
    0.2 s time constant weighted by the confidence; a deviation beyond 15 cents is taken over at once after four
    consistent readings, or after more than eight smoothed readings beyond it. Without an accepted reading the
    display holds for up to a second, then clears. */
class NoteTracker
{
public:
    /** Back to nothing displayed and nothing acquired. */
    void reset() noexcept;

    /** One reading, dt seconds after the previous one. */
    TunerDisplay update (const fx::YinResult& reading, double dt) noexcept;

    /** A tick without a usable reading, dt seconds after the previous one. */
    TunerDisplay hold (double dt) noexcept;

    [[nodiscard]] const TunerDisplay& display() const noexcept { return shown; }

private:
    [[nodiscard]] static float confidenceOf (const fx::YinResult& reading) noexcept;
    void smooth (float cents) noexcept;
    void anchor (float cents, float confidence, bool confident, double dt) noexcept;

    TunerDisplay shown;
    bool hasNote = false;
    int candidateNote = -1;
    int candidateCount = 0;    // consecutive confident readings of candidateNote
    float anchorCents = 0.0f;  // the steady deviation behind the display
    double holdTime = 1.0e9;   // seconds since the last accepted reading
    float reanchorMean = 0.0f; // of the readings far from the anchor
    int reanchorCount = 0;
    float smoothedCents = 0.0f;
    int smoothCount = 0; // 0: smoothing not started; else readings whose smoothed value stayed far from the anchor
};
} // namespace qel::plugin::webface
