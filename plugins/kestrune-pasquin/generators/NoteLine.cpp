// The note-lane dice: twelve candidate lines, each scored, the best one written.

#include "LineBuilder.h"

#include <algorithm>
#include <limits>

namespace qel::pasquin
{
namespace line
{
    // Deals a small pool of degrees over the line, shuffles them, tops up the roots and only then
    // picks the sounding steps. Rests get a degree too, and locks are not looked at here:
    // diceRhythm skips locked steps when it writes the winner.
    void LineBuilder::buildShuffledLine (Candidate& c, int len, int hits) noexcept
    {
        // The draw adds 0, 1 or 2, so three to five degrees are wanted, or n if that is smaller.
        const int wanted = std::min (3 + std::clamp (static_cast<int> (stream.draw() * 3.0f), 0, 2), n);

        std::array<int, numIntervals> pool{};
        int pooled = 0;
        std::array<bool, numIntervals> taken{};
        const int candidates = std::min (n, numIntervals);
        for (int pass = 0; pass < wanted; ++pass)
        {
            std::array<float, numIntervals> w{};
            float total = 0.0f;
            for (int d = 0; d < candidates; ++d)
                if (! taken[at (d)])
                {
                    // The square root flattens the preferences: products of 0.81 and 0.09 stand 9
                    // to 1, their roots 0.9 and 0.3 only 3 to 1.
                    w[at (d)] = std::sqrt (s.scaleWeight (d) * style.intervalPreference[at (s.semitones (d) % 12)]);
                    total += w[at (d)];
                }
            // With no weight left the pool stays smaller than wanted. Going on would leave chosen
            // at -1, which is then used as an index.
            if (total <= 0.0f)
                break;
            float x = stream.draw() * total;
            int chosen = -1;
            for (int d = 0; d < candidates; ++d)
            {
                if (w[at (d)] <= 0.0f)
                    continue;
                // Set before the subtraction, so if rounding keeps x just above zero to the end,
                // the last weighted degree is taken.
                chosen = d;
                x -= w[at (d)];
                if (x <= 0.0f)
                    break;
            }
            taken[at (chosen)] = true;
            pool[at (pooled++)] = chosen;
        }
        if (pooled == 0)
            pooled = 1; // the single degree 0

        // Dealing in turn keeps the shares even: three degrees over 16 steps appear 6, 5 and 5
        // times. The swaps below change the order, not these counts.
        for (int j = 0; j < len; ++j)
            c.degree[at (j)] = static_cast<std::uint8_t> (pool[at (j % pooled)]);
        const auto spread = stream.shuffleIndices<numSteps> (len);
        for (int j = 0; j < len; ++j)
            std::swap (c.degree[at (j)], c.degree[at (spread[at (j)])]);

        int roots = 0;
        for (int j = 0; j < len; ++j)
            roots += s.isRoot (c.degree[at (j)]) ? 1 : 0;
        // The share is taken of all steps, rests included: 0.3 of 16 is 4.8, so 5 roots. Roots are
        // only added; a surplus stays.
        const int wantedRoots = roundHalfAway (rootShareTarget (s) * static_cast<float> (len));
        const auto rootWalk = stream.shuffleIndices<numSteps> (len);
        for (int k = 0; k < len && roots < wantedRoots; ++k)
            if (auto& d = c.degree[at (rootWalk[at (k)])]; ! s.isRoot (d))
            {
                d = 0;
                ++roots;
            }

        const auto rhythm = stream.shuffleIndices<numSteps> (len);
        for (int k = 0; k < len; ++k)
            c.on[at (rhythm[at (k)])] = k < hits;
    }

    // Higher is better. An arpeggio is judged only on its gaps and its likeness to the old line.
    float LineBuilder::scoreCandidate (const Candidate& c, int len) const noexcept
    {
        int notes = 0, roots = 0, largestLeap = 0, repeats = 0, run = 0;
        int first = -1, last = -1, previous = -1;
        std::array<bool, maxDegree + 1> used{};
        for (int j = 0; j < len; ++j)
        {
            if (! c.on[at (j)])
                continue;
            const int d = c.degree[at (j)];
            ++notes;
            roots += s.isRoot (d) ? 1 : 0;
            used[at (std::min (d, maxDegree))] = true;
            if (previous >= 0)
            {
                // A move between two roots is no leap, however far apart their degrees lie.
                if (! (s.isRoot (d) && s.isRoot (previous)))
                    largestLeap = std::max (largestLeap, std::abs (d - previous));
                run = (d == previous && ! s.isRoot (d)) ? run + 1 : 1;
            }
            else
                run = 1;
            // Rests do not break a run. The third equal note and each one after it count, so five
            // in a row give 3 repeats; roots never build a run.
            if (run >= 3)
                ++repeats;
            if (first < 0)
                first = d;
            last = d;
            previous = d;
        }
        if (notes == 0)
            return -100.0f;

        float total = 0.0f;
        if (! style.arpeggio)
        {
            const int distinct = static_cast<int> (std::count (used.begin(), used.end(), true));
            total = -4.0f * std::abs (static_cast<float> (roots) / static_cast<float> (notes) - rootShareTarget (s));
            // Capped by the note count, so a sparse line is not punished for variety it has no
            // room for: one note where 3 degrees are wanted costs 1.8, not 3.6.
            if (distinct < style.minNotes)
                total -= static_cast<float> (std::min (style.minNotes - distinct, notes)) * 1.8f;
            if (distinct > style.maxNotes)
                total -= static_cast<float> (distinct - style.maxNotes) * 0.8f;
            if (! style.shuffledLine)
            {
                // A tolerance of 0.4 allows leaps of 5 degrees; a leap of 8 then costs 1.5.
                const int tolerated = roundHalfAway (style.leapTolerance * 5.0f) + 3;
                if (largestLeap > tolerated)
                    total -= static_cast<float> (largestLeap - tolerated) * 0.5f;
                total -= static_cast<float> (repeats) * 0.7f;
                if (notes >= 3 && (std::abs (last - first) <= 2 || s.isFifth (last)))
                    total += 0.3f;
            }
            if (style.templates[0][0] >= 0.8f && c.on[0] && s.isRoot (c.degree[0]))
                total += 0.8f;
        }

        // The longest gap, counted across the end of the lane.
        int gap = 0, longestGap = 0;
        // The second pass joins the rests at the end to those at the start: with 16 steps and
        // notes on 4 and 10, the gap is 9.
        for (int j = 0; j < 2 * len; ++j)
        {
            gap = c.on[at (j % len)] ? 0 : gap + 1;
            longestGap = std::max (longestGap, std::min (gap, len));
        }
        total -= static_cast<float> (std::max (0, longestGap - (s.fill < 0.4f ? 7 : 4))) * 0.35f;

        // Too close to the old line.
        int same = 0;
        for (int j = 0; j < len; ++j)
            if (c.on[at (j)] == old.on[at (j)] && (! c.on[at (j)] || c.degree[at (j)] == old.degree[at (j)]))
                ++same;
        const float share = static_cast<float> (same) / static_cast<float> (len);
        // Two rests count as alike whatever degrees they hold. Up to 70% likeness is free; 90%
        // costs 2.
        if (share > 0.7f)
            total -= (share - 0.7f) * 10.0f;
        return total;
    }
} // namespace line

void diceRhythm (GenerateSettings& s, Pattern& pattern, RandomStream& stream) noexcept
{
    using namespace line;
    if (pattern.laneLocked[notesLane])
        return;
    const Pattern old = pattern;
    const int len = pattern.laneLength (notesLane);
    // Variation 1, fill 0.5 and a draw of 0.9 give 0.62 of 16 steps, so 10 hits. The lower bound
    // keeps at least one.
    const int hits = std::clamp (
        roundHalfAway (((stream.draw() - 0.5f) * 0.3f * s.variation + s.fill) * static_cast<float> (len)), 1, len);

    LineBuilder builder (s, stream, old);
    Candidate kept, candidate;
    // Any score beats this start value, even the -100 of a silent line, so the first attempt
    // always fills kept.
    float bestScore = std::numeric_limits<float>::lowest();
    constexpr int candidates = 12;
    for (int attempt = 0; attempt < candidates; ++attempt)
    {
        candidate = {};
        if (s.style->arpeggio)
            builder.buildArpeggio (candidate, len, hits);
        else if (s.style->shuffledLine)
            builder.buildShuffledLine (candidate, len, hits);
        else
            builder.buildPhrases (candidate, len, hits);
        const float r = stream.draw();
        // The random share stays below 0.25 at Variation 0 and below 1.75 at 1, where a
        // lower-scored line wins more easily.
        const float score = builder.scoreCandidate (candidate, len) + r * (1.5f * s.variation + 0.25f);
        if (score > bestScore)
        {
            bestScore = score;
            kept = candidate;
        }
    }

    const auto& locks = pattern.stepLocked[notesLane];
    for (int j = 0; j < len; ++j)
        if (! locks[at (j)])
        {
            pattern.on[at (j)] = kept.on[at (j)];
            pattern.degree[at (j)] = static_cast<std::uint8_t> (applyJitter (s, kept.degree[at (j)], stream));
        }
    // Copies from the pattern, not from kept, so the repeats carry the jittered and locked steps
    // as they now stand.
    for (int j = len; j < numSteps; ++j)
        if (! locks[at (j)])
        {
            pattern.on[at (j)] = pattern.on[at (j % len)];
            pattern.degree[at (j)] = pattern.degree[at (j % len)];
        }
}
} // namespace qel::pasquin
