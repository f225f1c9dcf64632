// Arpeggio lines over chord progressions.

#include "LineBuilder.h"

#include <algorithm>
#include <limits>

namespace qel::pasquin::line
{
// Searches two octaves of degrees for the one closest in pitch. The strict comparison gives a tie
// to the lower degree: in a major scale 3 semitones lies between degrees 1 and 2 and yields 1.
int LineBuilder::nearestDegree (int semitones) const noexcept
{
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    for (int g = 0; g <= 2 * n; ++g)
        if (const int distance = std::abs (s.semitones (g) - semitones); distance < bestDistance)
        {
            best = g;
            bestDistance = distance;
        }
    return best;
}

// Builds third, fifth, octave and sometimes a seventh on the degree, snapped to the scale. In a
// major scale, degree 4 with a seventh gives 4, 6, 8, 10 and 11, which fold to the sorted set 1,
// 3, 4, 6.
LineBuilder::Tones LineBuilder::chordTones (int degree) noexcept
{
    const int base = s.semitones (degree);
    const auto fits = [&] (int interval) { return s.semitones (nearestDegree (base + interval)) == base + interval; };
    // The minor third is taken if the scale has it exactly; otherwise the major third is used and
    // may still be snapped below.
    const int third = fits (3) ? 3 : 4;
    int seventh = -1;
    // A seventh joins with a chance of 30 % at variation 0, rising to 60 % at 1.
    if (s.variation * 0.3f + 0.3f > stream.draw())
        seventh = fits (10) ? 10 : 11;

    Tones tones;
    for (int interval : {0, third, 7, seventh, 12})
    {
        if (interval < 0)
            continue;
        int g = nearestDegree (base + interval);
        // Folds down to 0..n. Degree n itself stays, so a chord on degree 0 keeps its upper
        // octave.
        while (g > n)
            g -= n;
        tones.insertSorted (g);
    }
    return tones;
}

// One cycle of the arpeggio. Five tones need at most eight entries, in the up-and-down, pairs and
// pedal orders.
struct ToneSequence
{
    std::array<int, 12> degrees{};
    int count = 0;

    void add (int d) noexcept
    {
        if (count < 12)
            degrees[at (count++)] = d;
    }
};

template <typename Tones>
ToneSequence orderChordTones (const Tones& t, int order) noexcept
{
    ToneSequence q;
    const int k = t.count;
    const auto tone = [&] (int i) { return t.degrees[at (i)]; };
    // Pairs and pedal would give an empty sequence for a single tone, and buildArpeggio divides by
    // the count.
    if (k < 2)
    {
        for (int i = 0; i < k; ++i)
            q.add (tone (i));
        return q;
    }
    switch (order)
    {
    case 1: // down
        for (int i = k - 1; i >= 0; --i)
            q.add (tone (i));
        break;
    // Both end tones are left out on the way back so that they don't sound twice as the cycle
    // repeats: 0 2 4 7 becomes 0 2 4 7 4 2.
    case 2: // up and down
        for (int i = 0; i < k; ++i)
            q.add (tone (i));
        for (int i = k - 2; i >= 1; --i)
            q.add (tone (i));
        break;
    case 3: // outside in
        for (int lo = 0, hi = k - 1; lo <= hi; ++lo, --hi)
        {
            q.add (tone (lo));
            if (lo != hi)
                q.add (tone (hi));
        }
        break;
    // The tones 0 2 4 7 become 2 0 4 2 7 4.
    case 4: // pairs
        for (int i = 1; i < k; ++i)
        {
            q.add (tone (i));
            q.add (tone (i - 1));
        }
        break;
    case 5: // pedal
        for (int i = 1; i < k; ++i)
        {
            q.add (tone (0));
            q.add (tone (i));
        }
        break;
    default: // up
        for (int i = 0; i < k; ++i)
            q.add (tone (i));
    }
    return q;
}

// Chord roots of the arpeggios, as degrees of a seven-degree scale.
constexpr std::array<std::array<int, 4>, 8> progressions{{
    {0, 5, 3, 4},
    {0, 5, 2, 6},
    {0, 3, 5, 4},
    {0, 0, 5, 6},
    {0, 6, 5, 6},
    {0, 2, 3, 4},
    {0, 4, 5, 3},
    {0, 3, 0, 4},
}};

// Places the rhythm first, then walks the chords and gives each step a tone of the current one.
// The tone order is drawn once for the line, while the sequence starts afresh with each chord.
void LineBuilder::buildArpeggio (Candidate& c, int len, int hits) noexcept
{
    const auto& weights = pickTemplate();
    placeHits (c, 0, len, hits, weights);
    adjustHitCount (c, len, hits, weights);

    const auto& progression = progressions[at (stream.randomIndex (8))];
    const int chordLength = (len < 32 && stream.draw() < 0.4f) ? 8 : 16;
    const int order = std::clamp (static_cast<int> (stream.draw() * 6.0f), 0, 5);

    for (int h = 0; h * chordLength < len; ++h)
    {
        // Scales the seven-degree root to the scale's size: root 5 in a five-note scale is 3.57
        // and becomes 4. In very small scales this can reach n, which the remainder below turns
        // into 0.
        const int root = roundHalfAway (static_cast<float> (progression[at (h % 4)] * n) / 7.0f);
        const auto tones = chordTones (root % n);
        const auto sequence = orderChordTones (tones, order);
        int counter = 0;
        for (int step = h * chordLength; step < std::min ((h + 1) * chordLength, len); ++step)
        {
            // A locked step keeps its old note and doesn't advance the counter, so the sequence
            // resumes after it where it stopped.
            if (locked (step))
            {
                takeOld (c, step);
                continue;
            }
            int v = sequence.degrees[at (counter % sequence.count)];
            if (c.on[at (step)] && stream.draw() < s.variation * 0.2f)
                v = tones.degrees[at (std::clamp (static_cast<int> (stream.draw() * static_cast<float> (tones.count)),
                                                  0, tones.count - 1))];
            c.degree[at (step)] = static_cast<std::uint8_t> (std::clamp (v, 0, n));
            // Rests get a degree too but don't use up a tone, so the next hit plays the tone that
            // was due.
            if (c.on[at (step)])
                ++counter;
        }
    }
}

} // namespace qel::pasquin::line
