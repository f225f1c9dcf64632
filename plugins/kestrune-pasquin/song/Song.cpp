/*
 * Holds the song's defaults, its scale arithmetic, the step order of a lane and the lift that
 * shifts whole lanes up or down. The edited song keeps its lift amounts; copySongForEngine bakes
 * them into a copy, pattern by pattern, and sets them to 0 there. The scale size feeds into this,
 * because the notes lane is limited by the number of scale degrees. The functions work on their
 * arguments alone and share no state.
 */
#include "Song.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
// Stored lengths may be out of range. The result is at least 1 and at most numSteps, so it can
// bound a loop over the step arrays.
int Pattern::laneLength (int lane) const noexcept
{
    return std::clamp (static_cast<int> (lengths[static_cast<std::size_t> (lane)]), 1, numSteps);
}

// Reuses the const overload so the lane mapping exists once; the cast only gives back the write
// access this non-const object already has.
StepArray<float>* Pattern::unitLane (int lane) noexcept
{
    return const_cast<StepArray<float>*> (static_cast<const Pattern&> (*this).unitLane (lane));
}

const StepArray<float>* Pattern::unitLane (int lane) const noexcept
{
    switch (lane)
    {
    case velocityLane:
        return &velocity;
    case lengthLane:
        return &length;
    case chanceLane:
        return &chance;
    case cc1Lane:
        return &cc1;
    case cc2Lane:
        return &cc2;
    // Lanes without 0..1 floats, such as notes, octave and ratchet, have no array to return, so
    // callers must pass one of the five above or test for null.
    default:
        return nullptr;
    }
}

void defaultPattern (Pattern& p) noexcept
{
    p.on.fill (false);
    p.degree.fill (0);
    p.velocity.fill (0.75f);
    p.length.fill (0.5f);
    p.chance.fill (1.0f);
    p.octave.fill (0);
    p.ratchet.fill (1);
    p.cc1.fill (0.5f);
    p.cc2.fill (0.5f);
    p.lengths.fill (16);
    p.lift.fill (0.0f);
    p.laneLocked.fill (false);
    for (auto& row : p.stepLocked)
        row.fill (false);
}

Pattern clearPattern() noexcept
{
    Pattern p{};
    defaultPattern (p);
    return p;
}

Song defaultSong() noexcept
{
    Song s{};
    for (auto& p : s.patterns)
        defaultPattern (p);
    // Only the first pattern gets notes, on steps 0, 4, 8 and so on; the others start silent.
    for (int step = 0; step < numSteps; step += 4)
        s.patterns[0].on[static_cast<std::size_t> (step)] = true;

    // Natural minor, the root and fifth favoured, and the thirds a little.
    for (int interval : {0, 2, 3, 5, 7, 8, 10})
    {
        s.inScale[static_cast<std::size_t> (interval)] = true;
        s.weight[static_cast<std::size_t> (interval)] = 1.0f;
    }
    s.weight[0] = 3.0f;
    if (s.inScale[7])
        s.weight[7] = 2.0f;
    // Handles a minor or a major third; here only 3 is in the scale, so 4 keeps its weight.
    for (int third : {3, 4})
        if (s.inScale[static_cast<std::size_t> (third)])
            s.weight[static_cast<std::size_t> (third)] = 1.5f;

    s.root = 0;
    s.shown = {true, true, true, true, true, false, false, false};
    s.order = {3, 0, 4, 1, 2, 5, 6, 7};
    s.linked = false;
    s.chanceGate = false;
    return s;
}

PitchClasses scalePitchClasses (const std::array<bool, numIntervals>& inScale) noexcept
{
    // Packs the intervals in use to the front in ascending order: natural minor gives 0, 2, 3, 5,
    // 7, 8, 10 and a count of 7.
    PitchClasses pcs;
    for (int i = 0; i < numIntervals; ++i)
        if (inScale[static_cast<std::size_t> (i)])
            pcs.intervals[static_cast<std::size_t> (pcs.count++)] = i;
    return pcs;
}

int scaleSize (const std::array<bool, numIntervals>& inScale) noexcept
{
    return static_cast<int> (std::count (inScale.begin(), inScale.end(), true));
}

int degreeToSemitones (const std::array<bool, numIntervals>& inScale, int degree) noexcept
{
    const auto pcs = scalePitchClasses (inScale);
    // An empty scale would otherwise divide by zero below.
    if (pcs.count == 0)
        return 0;
    const int d = std::max (degree, 0);
    // Degrees past the scale's end continue an octave up. In natural minor, degree 9 is index 2 (3
    // semitones) plus one octave, 15 in all.
    return pcs.intervals[static_cast<std::size_t> (d % pcs.count)] + 12 * (d / pcs.count);
}

int stepForDirection (std::int64_t counter, int laneLength, int direction) noexcept
{
    // A length below 1 counts as 1 and a negative counter as 0, so the remainders below are
    // defined and not negative.
    const std::int64_t length = std::max (1, laneLength);
    const std::int64_t k = std::max<std::int64_t> (0, counter);

    switch (direction)
    {
    case reverse:
        // Length 4 runs 3, 2, 1, 0, then 3 again.
        return static_cast<int> (length - 1 - k % length);
    case pingPong:
    {
        // A single step would make the period 0 and the remainder undefined.
        if (length == 1)
            return 0;
        // The two end steps are not repeated at the turn: length 4 has period 6 and runs 0, 1, 2,
        // 3, 2, 1.
        const auto period = 2 * length - 2;
        const auto p = k % period;
        return static_cast<int> (p < length ? p : period - p);
    }
    case randomOrder:
    {
        // SplitMix64's output function over a fixed offset plus the counter times its golden-ratio increment:
        // the same counter always gives the same step, and each lane reduces it by its own length.
        auto z = static_cast<std::uint64_t> (k) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<int> (z % static_cast<std::uint64_t> (length));
    }
    default:
        return static_cast<int> (k % length);
    }
}

namespace
{
    // Moves all values by one shared shift, so the lane keeps its shape until values meet a bound.
    // With bounds -2..2, values -1 and 1 and lift 0.5, the room is 3, 1.5 rounds to 2, and the
    // result is 1 and 2.
    template <typename T>
    void liftWholeLane (StepArray<T>& values, float lift, int laneLength, int lower, int upper) noexcept
    {
        // Comes before the early return, so an unlifted lane is brought into range as well.
        for (auto& v : values)
            v = static_cast<T> (std::clamp (static_cast<int> (v), lower, upper));
        const float l = std::clamp (lift, -1.0f, 1.0f);
        if (l == 0.0f)
            return;
        // Only steps within the lane's length set the room, though the shift reaches the steps
        // beyond it too.
        int lo = upper, hi = lower;
        for (int i = 0; i < std::max (1, laneLength); ++i)
        {
            lo = std::min (lo, static_cast<int> (values[static_cast<std::size_t> (i)]));
            hi = std::max (hi, static_cast<int> (values[static_cast<std::size_t> (i)]));
        }
        const float room = static_cast<float> (l > 0.0f ? upper - lo : hi - lower);
        const int shift = static_cast<int> (std::round (room * l));
        for (auto& v : values)
            v = static_cast<T> (std::clamp (static_cast<int> (v) + shift, lower, upper));
    }

    void liftUnitLane (StepArray<float>& values, float lift, int laneLength) noexcept
    {
        for (auto& v : values)
            v = std::clamp (v, 0.0f, 1.0f);
        const float l = std::clamp (lift, -1.0f, 1.0f);
        if (l == 0.0f)
            return;
        // The offset below is measured within the lane's length, so at full lift lower steps
        // beyond it could fall short of 1; filling takes them all to the end.
        if (l >= 1.0f || l <= -1.0f)
        {
            values.fill (l > 0.0f ? 1.0f : 0.0f);
            return;
        }
        float lo = 1.0f, hi = 0.0f;
        for (int i = 0; i < std::max (1, laneLength); ++i)
        {
            lo = std::min (lo, values[static_cast<std::size_t> (i)]);
            hi = std::max (hi, values[static_cast<std::size_t> (i)]);
        }
        // A positive lift raises the lane until, at 1, its lowest value reaches the top; a negative one lowers it
        // until its highest reaches 0.
        const float offset = l > 0.0f ? l * (1.0f - lo) : l * hi;
        // Values 0.2 and 0.6 with lift 0.5 get an offset of 0.4 and become 0.6 and 1; with lift
        // -0.5 the offset is -0.3, giving 0 and 0.3.
        for (auto& v : values)
            v = std::clamp (v + offset, 0.0f, 1.0f);
    }

    void liftNoteLane (Pattern& p, int scaleSize) noexcept
    {
        // The top degree equals the scale size, which degreeToSemitones turns into the first
        // interval an octave up: degree 7 in natural minor is 12 semitones.
        const int top = std::max (1, scaleSize);
        const float l = std::clamp (p.lift[notesLane], -1.0f, 1.0f);
        // Unlike the other lanes, this one returns before any clamping, so without a lift degrees
        // above the top stay as they are.
        if (l == 0.0f)
            return;
        int lo = top, hi = 0;
        bool anyNote = false;
        // The raw length is read here instead of laneLength, so the second condition keeps the
        // index inside the arrays.
        for (int i = 0; i < std::max (1, static_cast<int> (p.lengths[notesLane])) && i < numSteps; ++i)
        {
            // Silent steps do not limit the lift, but their degrees are shifted with the rest.
            if (! p.on[static_cast<std::size_t> (i)])
                continue;
            const int d = std::min (static_cast<int> (p.degree[static_cast<std::size_t> (i)]), top);
            lo = std::min (lo, d);
            hi = std::max (hi, d);
            anyNote = true;
        }
        if (! anyNote)
            return;
        // With top 7, sounding degrees 0 and 4 and lift 0.5, the room is 7 and 3.5 rounds to 4,
        // giving 4 and 7 (8 clamped).
        const int shift = static_cast<int> (std::round (static_cast<float> (l > 0.0f ? top - lo : hi) * l));
        for (auto& d : p.degree)
            d = static_cast<std::uint8_t> (std::clamp (static_cast<int> (d) + shift, 0, top));
    }
} // namespace

Pattern applyLaneLift (const Pattern& source, int scaleSize) noexcept
{
    Pattern p = source;
    for (int lane : {velocityLane, lengthLane, chanceLane, cc1Lane, cc2Lane})
        liftUnitLane (*p.unitLane (lane), p.lift[static_cast<std::size_t> (lane)], p.laneLength (lane));
    liftWholeLane (p.octave, p.lift[octaveLane], p.laneLength (octaveLane), minOctave, maxOctave);
    liftWholeLane (p.ratchet, p.lift[ratchetLane], p.laneLength (ratchetLane), minRatchet, maxRatchet);
    liftNoteLane (p, scaleSize);
    // Cleared last, since the calls above read it; a second pass over the result then lifts
    // nothing again.
    p.lift.fill (0.0f);
    return p;
}

Song copySongForEngine (const Song& song) noexcept
{
    Song copy = song;
    // The scale belongs to the song, so one size serves all its patterns.
    const int size = scaleSize (song.inScale);
    for (auto& p : copy.patterns)
        p = applyLaneLift (p, size);
    return copy;
}

bool patternsMatch (const Pattern& a, const Pattern& b) noexcept
{
    // Absorbs small differences in the float lanes and lifts: 0.5 matches 0.5005 but not 0.501.
    // The other lanes compared must be equal, and laneLocked and stepLocked do not count.
    constexpr float tolerance = 0.0006f;
    const auto close = [] (const auto& x, const auto& y)
    {
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::abs (x[i] - y[i]) > tolerance)
                return false;
        return true;
    };
    return a.on == b.on && a.degree == b.degree && a.octave == b.octave && a.ratchet == b.ratchet &&
           a.lengths == b.lengths && close (a.velocity, b.velocity) && close (a.length, b.length) &&
           close (a.chance, b.chance) && close (a.cc1, b.cc1) && close (a.cc2, b.cc2) && close (a.lift, b.lift);
}
} // namespace qel::pasquin
