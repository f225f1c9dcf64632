/*
 * Steadies noisy pitch readings into one displayed note and its cents. A poor reading makes update
 * hand the tick to hold; otherwise update settles which note is shown, measures the deviation from
 * it, and lets smooth and then anchor move anchorCents, from which the shown cents and frequency
 * are made. The counters carry over between calls, so readings must arrive in time order.
 */
#include "shared/services/header/NoteTracker.h"

#include <algorithm>
#include <cmath>

namespace qel::plugin::webface
{
namespace
{
    // Gate: a reading below this level, or this aperiodic, is no reading at all.
    const float quietestRms = std::pow (10.0f, -2.75f); // about 0.00178
    constexpr float mostAperiodic = 0.35f;

    // Confidence falls from 1 at an aperiodicity of 0.05 to 0 at 0.25.
    constexpr float clearAperiodicity = 0.05f;
    constexpr float aperiodicitySpan = 0.2f;
    constexpr double onsetBlindSeconds = 0.03; // right after an onset the pitch is not settled yet
    constexpr double onsetRampSeconds = 0.12;
    constexpr float unrefinedWeight = 0.5f;
    // A refined, settled reading is confident up to an aperiodicity just under 0.2. From there to
    // the gate's 0.35 it still keeps a shown note alive but cannot switch it.
    constexpr float confidentAbove = 0.25f;

    constexpr float holdSeconds = 1.0f;
    constexpr int readingsToSwitchNote = 3;
    // Wider than the half semitone at which rounding changes, so a pitch wavering between two
    // notes does not flip the display.
    constexpr float switchSemitones = 0.65f;

    constexpr float smoothingWeight = 0.15f;
    constexpr float anchorReachCents = 15.0f; // beyond this a deviation is not glided towards
    constexpr int smoothedReadingsToReanchor = 8;
    constexpr float consistentCents = 8.0f;
    constexpr int consistentReadingsToReanchor = 4;
    constexpr double glideSeconds = 0.2;
    constexpr float displayedCentsLimit = 50.0f;

    constexpr float referenceHz = 440.0f;
    constexpr int referenceNote = 69;
} // namespace

void NoteTracker::reset() noexcept
{
    *this = NoteTracker{};
}

float NoteTracker::confidenceOf (const fx::YinResult& reading) noexcept
{
    // An aperiodicity of 0.1 gives 0.75; at 0.075 s after the onset that is halved to 0.375, and
    // an unrefined reading is halved again to 0.1875, too little to be confident.
    float c = std::clamp (1.0f - (reading.aperiodicity - clearAperiodicity) / aperiodicitySpan, 0.0f, 1.0f);
    const double t = reading.secondsSinceOnset;
    if (t < onsetBlindSeconds)
        c = 0.0f;
    else if (t < onsetRampSeconds)
        c *= static_cast<float> ((t - onsetBlindSeconds) / (onsetRampSeconds - onsetBlindSeconds));
    if (! reading.refined)
        c *= unrefinedWeight;
    return c;
}

TunerDisplay NoteTracker::hold (double dt) noexcept
{
    holdTime += dt;
    // One refused tick breaks a run of readings, so counting starts over; the last note, cents and
    // frequency stay shown meanwhile.
    candidateNote = -1;
    candidateCount = 0;
    reanchorCount = 0;
    smoothCount = 0;
    if (hasNote && holdTime < holdSeconds)
    {
        shown.holding = true;
    }
    else
    {
        hasNote = false;
        shown = {};
    }
    return shown;
}

TunerDisplay NoteTracker::update (const fx::YinResult& reading, double dt) noexcept
{
    // Written as negated comparisons so that a NaN, which compares false, is refused too.
    if (! (reading.frequency > 0.0f && std::isfinite (reading.frequency)) || ! (reading.rms >= quietestRms) ||
        ! (reading.aperiodicity <= mostAperiodic))
        return hold (dt);

    holdTime = 0.0;
    const float c = confidenceOf (reading);
    const bool confident = c > confidentAbove;
    // 445 Hz gives m = 69.196, so n is 69 and the deviation about 19.6 cents.
    const float m = 12.0f * std::log2 (reading.frequency / referenceHz) + static_cast<float> (referenceNote);
    const int n = static_cast<int> (std::lround (m));

    if (! hasNote)
    {
        if (! confident)
            return shown;
        shown.note = n;
        hasNote = true;
        anchorCents = (m - static_cast<float> (n)) * 100.0f;
    }
    else if (std::abs (m - static_cast<float> (shown.note)) > switchSemitones)
    {
        if (confident)
        {
            candidateCount = n == candidateNote ? candidateCount + 1 : 1;
            candidateNote = n;
            if (candidateCount >= readingsToSwitchNote)
            {
                shown.note = n;
                candidateNote = -1;
                candidateCount = 0;
                reanchorCount = 0;
                smoothCount = 0;
                anchorCents = (m - static_cast<float> (n)) * 100.0f;
            }
        }
    }
    else if (confident)
    {
        candidateNote = -1;
        candidateCount = 0;
    }

    const float cents = (m - static_cast<float> (shown.note)) * 100.0f;
    if (confident)
        smooth (cents);
    anchor (cents, c, confident, dt);

    shown.signal = true;
    shown.holding = false;
    shown.cents = std::clamp (anchorCents, -displayedCentsLimit, displayedCentsLimit);
    // Uses the unclamped anchor, so the frequency can go on past the point where the cents stop at
    // 50.
    shown.hz =
        referenceHz * std::exp2 ((static_cast<float> (shown.note - referenceNote) + anchorCents / 100.0f) / 12.0f);
    return shown;
}

void NoteTracker::smooth (float cents) noexcept
{
    const float s = smoothCount == 0 ? cents : smoothedCents + smoothingWeight * (cents - smoothedCents);
    smoothedCents = s;
    if (std::abs (s - anchorCents) > anchorReachCents)
    {
        if (++smoothCount > smoothedReadingsToReanchor)
        {
            anchorCents = s;
            reanchorCount = 0;
            smoothCount = 1;
        }
    }
    else
    {
        smoothCount = 1;
    }
}

void NoteTracker::anchor (float cents, float confidence, bool confident, double dt) noexcept
{
    const float d = cents - anchorCents;
    if (std::abs (d) <= anchorReachCents)
    {
        reanchorCount = 0;
        // The step depends on dt, so the glide takes the same time whatever the tick rate: with dt
        // = 1/30 s, full confidence and d = 10, the anchor moves about 1.5 cents.
        anchorCents += static_cast<float> (1.0 - std::exp (-dt / glideSeconds)) * confidence * d;
    }
    else if (confident)
    {
        if (reanchorCount > 0 && std::abs (cents - reanchorMean) < consistentCents)
        {
            ++reanchorCount;
            // Running mean: 20, 24, 26 and 22 cents against an anchor of 0 give means of 20, 22,
            // 23.3 and 23, and the fourth reading makes 23 the anchor.
            reanchorMean += (cents - reanchorMean) / static_cast<float> (reanchorCount);
            if (reanchorCount >= consistentReadingsToReanchor)
            {
                anchorCents = reanchorMean;
                reanchorCount = 0;
            }
        }
        else
        {
            reanchorMean = cents;
            reanchorCount = 1;
        }
    }
}
} // namespace qel::plugin::webface
