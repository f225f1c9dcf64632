/*
 * Changes a few steps of an existing pattern instead of rolling a new one. mutateSong draws a set
 * of sounding, unlocked note steps and visits the lanes with that same set, so that the changes to
 * pitch and to the other values fall together. A new value is written within the lane's length and
 * then copied to its later repetitions. Lane and step locks are respected throughout, and the
 * settings and stream advance with the run.
 */
#include "Mutation.h"

#include "Dice.h"
#include "ValueLanes.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
namespace
{
    std::size_t at (int step) noexcept
    {
        return static_cast<std::size_t> (step);
    }

    // Redraws until a degree differs from the old one and suits the line. Unsuitable draws are
    // remembered, so after eight tries the last differing degree is used, or the old one if none
    // differed.
    int pickNewDegree (const GenerateSettings& s, const Pattern& pattern, int step, const MelodicState& m,
                       int oldDegree, RandomStream& stream) noexcept
    {
        const auto& style = *s.style;
        std::array<bool, maxDegree + 1> used{};
        int others = 0, roots = 0;
        for (int j = 0; j < pattern.laneLength (notesLane); ++j)
            if (j != step && pattern.on[at (j)])
            {
                used[pattern.degree[at (j)]] = true;
                ++others;
                roots += s.isRoot (pattern.degree[at (j)]) ? 1 : 0;
            }
        const int distinct = static_cast<int> (std::count (used.begin(), used.end(), true));
        // The margin tolerates a small shortfall: for a share of 0.66 the limit is 0.61, so three
        // roots among five other notes count as too few.
        const bool lacksRoots = ! style.arpeggio && others > 0 &&
                                static_cast<float> (roots) / static_cast<float> (others) < rootShareTarget (s) - 0.05f;

        int fallback = oldDegree;
        constexpr int tries = 8;
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            const int d = pickDegree (s, step, m, 0.0f, 0.0f, noCadence, stream);
            if (d == oldDegree)
                continue;
            const bool welcome = used[at (d)] || distinct < style.maxNotes || style.arpeggio;
            // While roots are lacking, a non-root is still accepted in 40 % of cases, so the line
            // isn't forced onto roots.
            if (welcome && (! lacksRoots || s.isRoot (d) || stream.draw() >= 0.6f))
                return d;
            fallback = d;
        }
        return fallback;
    }

    // Re-pitches, flips the octave of, or repeats a note. It needs step below len, because the
    // search for the previous note wraps round the lane.
    void mutateNoteStep (const GenerateSettings& s, Pattern& pattern, int step, int len, RandomStream& stream) noexcept
    {
        // Only prev is filled in. The interval stays 0 and prevPrev -1, so pickDegree applies
        // neither its leap rule nor its rule on a third equal note.
        MelodicState m;
        m.prev = pattern.degree[at (step)];
        for (int back = 1; back < len; ++back)
            if (const int j = (step - back + len) % len; pattern.on[at (j)])
            {
                m.prev = pattern.degree[at (j)];
                break;
            }

        const int oldDegree = pattern.degree[at (step)];
        const int n = s.scaleSize;
        // Below 0.6 a note is re-pitched, from 0.6 to 0.8 a root changes octave, and from 0.8 it
        // repeats the previous note. A lone note has itself as the previous one and then stays as
        // it is.
        const float kind = stream.draw();
        int degree = oldDegree;
        if (kind >= 0.6f && kind < 0.8f && s.isRoot (oldDegree))
            degree = oldDegree == n ? 0 : n; // octave flip
        else if (kind >= 0.8f)
            degree = m.prev; // repeat
        else
            degree = pickNewDegree (s, pattern, step, m, oldDegree, stream); // re-pitch, also for a flipped non-root

        // A note that kept its degree is not jittered, so a repeat of the same pitch stays one.
        if (degree != oldDegree)
            degree = applyJitter (s, degree, stream);
        pattern.degree[at (step)] = static_cast<std::uint8_t> (std::clamp (degree, 0, maxDegree));
    }

    /** Copies step s of a lane to every later repetition of the lane length, skipping locked steps. */
    void propagateStep (Pattern& pattern, int lane, int step) noexcept
    {
        const int m = pattern.laneLength (lane);
        const auto& locks = pattern.stepLocked[at (lane)];
        // For a lane of 16 steps, step 3 is copied to 19, 35 and 51.
        for (int j = step + m; j < numSteps; j += m)
        {
            if (locks[at (j)])
                continue;
            if (lane == notesLane)
            {
                pattern.on[at (j)] = pattern.on[at (step)];
                pattern.degree[at (j)] = pattern.degree[at (step)];
            }
            else
                setLaneValue (pattern, lane, j, laneValue (pattern, lane, step));
        }
    }

    // Fills the front of chosen with distinct steps in the order drawn and returns how many there
    // are; entries past that count mean nothing.
    int chooseSteps (const Pattern& pattern, float variation, RandomStream& stream, StepArray<int>& chosen) noexcept
    {
        const int len = pattern.laneLength (notesLane);
        const auto playable = [&] (int j) { return pattern.on[at (j)] && ! pattern.stepLocked[notesLane][at (j)]; };
        int playableCount = 0;
        for (int j = 0; j < len; ++j)
            playableCount += playable (j) ? 1 : 0;
        if (playableCount == 0)
            return 0;

        // Runs from one step at variation 0 to half the lane at 1: 16 steps at 0.5 give 4.5,
        // rounded to 5. The upper clamp keeps the loop from looking for more steps than can be
        // played.
        const int wanted =
            std::clamp (static_cast<int> (std::round ((static_cast<float> (len) * 0.5f - 1.0f) * variation + 1.0f)), 1,
                        playableCount);
        constexpr int beatShyAttempts = 200; // beats are turned away more often during these
        int count = 0;
        // Random picks may keep hitting rests, locks or steps already chosen, so the attempts are
        // bounded: 500 for five wanted steps. The result can therefore fall short of wanted.
        for (int attempt = 0; attempt < (wanted + 20) * 20 && count < wanted; ++attempt)
        {
            const int j = std::clamp (static_cast<int> (stream.draw() * static_cast<float> (len)), 0, len - 1);
            if (! playable (j))
                continue;
            if (j % 4 == 0 && attempt < beatShyAttempts && stream.draw() < 0.6f)
                continue;
            if (std::find (chosen.begin(), chosen.begin() + count, j) == chosen.begin() + count)
                chosen[at (count++)] = j;
        }
        return count;
    }
} // namespace

// Returns the number of steps chosen, which says nothing about how many values changed. With no
// playable note it returns 0 and leaves the pattern untouched, though the settings and stream have
// already moved on.
int mutateSong (GenerateSettings& s, Pattern& pattern, RandomStream& stream, StepArray<int>& chosenSteps,
                const LaneArray<bool>& laneSelection) noexcept
{
    rollPhraseShape (s, stream);
    if (s.style->octaveContour)
    {
        // The line's present octave direction overrides the one just drawn, so a mutation keeps to
        // the character of the pattern; a sum of 0 leaves the drawn one.
        int sum = 0;
        for (int j = 0; j < pattern.laneLength (octaveLane); ++j)
            sum += pattern.octave[at (j)];
        if (sum != 0)
            s.contour = sum < 0 ? -1 : 1;
    }

    const int count = chooseSteps (pattern, s.variation, stream, chosenSteps);
    if (count == 0)
        return 0;

    // Notes come first, so that the values computed for the other lanes see the new line.
    constexpr std::array<int, numLanes> laneOrder{notesLane,  octaveLane,  velocityLane, lengthLane,
                                                  chanceLane, ratchetLane, cc1Lane,      cc2Lane};
    for (int lane : laneOrder)
    {
        if (! laneSelection[at (lane)] || pattern.laneLocked[at (lane)])
            continue;
        // One draw decides for the whole lane: it is passed over with a chance of 75 % at
        // variation 0 and 20 % at 1. The note lane is exempt.
        if (lane != notesLane && stream.draw() < 0.75f - s.variation * 0.55f)
            continue;
        const int m = pattern.laneLength (lane);
        for (int c = 0; c < count; ++c)
        {
            // Steps are chosen in the note lane and folded into this lane's length: with 16 steps,
            // 18 becomes 2. If 2 was chosen as well, that step is changed twice.
            const int step = chosenSteps[at (c)] % m;
            if (pattern.stepLocked[at (lane)][at (step)])
                continue;
            if (lane == notesLane)
                mutateNoteStep (s, pattern, step, m, stream);
            else if (lane == cc1Lane || lane == cc2Lane)
            {
                // A smoothed neighbour average with a little noise.
                auto& values = *pattern.unitLane (lane);
                // The neighbours wrap round the lane's ends. Values of 0.4 and 0.6 average 0.5,
                // and the noise adds at most 0.125 either way.
                const float neighbours = (values[at ((step - 1 + m) % m)] + values[at ((step + 1) % m)]) * 0.5f;
                values[at (step)] = std::clamp ((stream.draw() - 0.5f) * 0.25f + neighbours, 0.0f, 1.0f);
            }
            else
            {
                // The chosen steps are not in playing order, so a run counted at one of them must
                // not carry over to the next.
                s.slideRun = 0;
                setLaneValue (pattern, lane, step, valueForStep (s, pattern, lane, step, m, stream));
            }
            // Has to follow the change, since it copies the step's value as it now stands.
            propagateStep (pattern, lane, step);
        }
    }
    return count;
}
} // namespace qel::pasquin
