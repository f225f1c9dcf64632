// Phrase lines: rhythm templates, hits, repeated and varied phrases and their melodies.

#include "LineBuilder.h"

#include <algorithm>

namespace qel::pasquin::line
{
// Draws one of the three templates by fixed shares. The answer refers into the style itself, so
// nothing is copied.
const StepWeights& LineBuilder::pickTemplate() noexcept
{
    constexpr std::array<float, 3> share{0.45f, 0.33f, 0.22f};
    std::array<float, 3> w{};
    float total = 0.0f;
    for (std::size_t t = 0; t < 3; ++t)
    {
        float sum = 0.0f;
        for (float v : style.templates[t])
            sum += v;
        // An empty template drops out and the others share its part: without the second, the first
        // is drawn with 0.45 / 0.67, about 67%.
        w[t] = sum > 0.0f ? share[t] : 0.0f;
        total += w[t];
    }
    float x = stream.draw() * total;
    for (std::size_t t = 0; t < 3; ++t)
    {
        if (w[t] <= 0.0f)
            continue;
        x -= w[t];
        if (x <= 0.0f)
            return style.templates[t];
    }
    // Reached when all three templates are empty, or when rounding leaves x just above zero.
    return style.templates[0];
}

// Draws hits by weight, without putting a drawn step back. Locked steps keep their old state, and
// their notes count towards count.
void LineBuilder::placeHits (Candidate& c, int pos, int length, int count, const StepWeights& weights) noexcept
{
    // High Variation evens out the template: weights 1 and 0.5 stand about 4.6 to 1 at Variation 0
    // and 1.7 to 1 at Variation 1.
    const float exponent = 2.2f - 1.4f * s.variation;
    StepArray<float> w{};
    int placed = 0;
    for (int k = 0; k < length; ++k)
    {
        const int step = pos + k;
        c.on[at (step)] = false;
        if (locked (step))
        {
            c.on[at (step)] = old.on[at (step)];
            placed += old.on[at (step)] ? 1 : 0;
        }
        else
            w[at (k)] = std::pow (std::max (weights[at (step % 16)], 0.01f), exponent);
    }

    // On a template with a strong first step, the start of a bar gets its hit before any draw,
    // unless locked notes have used up the count.
    if (pos % 16 == 0 && weights[0] >= 0.8f && ! locked (pos))
    {
        if (placed >= count)
            return;
        c.on[at (pos)] = true;
        w[0] = 0.0f;
        ++placed;
    }

    while (placed < count)
    {
        float sum = 0.0f;
        for (int k = 0; k < length; ++k)
            sum += w[at (k)];
        // No free step is left, so the phrase ends up with fewer hits than asked.
        if (sum <= 0.0f)
            return;
        float x = stream.draw() * sum;
        int chosen = length - 1;
        for (int k = 0; k < length; ++k)
        {
            x -= w[at (k)];
            if (w[at (k)] > 0.0f && x <= 0.0f)
            {
                chosen = k;
                break;
            }
        }
        c.on[at (pos + chosen)] = true;
        w[at (chosen)] = 0.0f;
        ++placed;
    }
}

// Flips one step per pass until the line holds wanted notes. Each pass comes one note closer or
// returns, so the loop ends; locks can make it stop short of the goal.
void LineBuilder::adjustHitCount (Candidate& c, int len, int wanted, const StepWeights& weights) noexcept
{
    for (;;)
    {
        const int notes = static_cast<int> (std::count (c.on.begin(), c.on.begin() + len, true));
        if (notes == wanted)
            return;
        const bool adding = notes < wanted;
        const float sign = adding ? 1.0f : -1.0f;
        int best = -1;
        float bestScore = 0.0f;
        for (int j = 0; j < len; ++j)
        {
            if (locked (j) || c.on[at (j)] == adding)
                continue;
            // A strong first step is never removed, even if the line then keeps one note too many.
            if (! adding && j == 0 && weights[0] >= 0.8f)
                continue;
            // The position term favours later steps both ways: it raises their score when the
            // highest is added and lowers it when the lowest is removed. At step 15 of 16 it
            // amounts to 0.14; the draw mostly settles near ties.
            const float score = weights[at (j % 16)] +
                                sign * static_cast<float> (j) * 0.15f / static_cast<float> (len) +
                                stream.draw() * 0.05f;
            if (best < 0 || (adding ? score > bestScore : score < bestScore))
            {
                best = j;
                bestScore = score;
            }
        }
        if (best < 0)
            return;
        c.on[at (best)] = adding;
    }
}

// Rests are left out, so the melodic state knows only notes that sound. The step at to is not
// included.
void LineBuilder::recordNotes (const Candidate& c, MelodicState& m, int from, int to) const noexcept
{
    for (int step = from; step < to; ++step)
        if (c.on[at (step)])
            m.record (c.degree[at (step)]);
}

// Turns the position e within a phrase, 0 to 1, into a height between about 0.15 and 0.85, which
// phraseMelody multiplies by n.
float phraseShape (int contour, float e) noexcept
{
    constexpr float pi = 3.14159f;
    switch (contour)
    {
    case 1:
        return e * 0.7f + 0.15f; // rises
    case 2:
        return 0.85f - e * 0.7f; // falls
    case 3:
        return std::sin (e * pi) * 0.6f + 0.2f; // arches
    case 4:
        return 0.8f - std::sin (e * pi) * 0.6f; // dips
    case 5:
        return std::sin (e * 2.0f * pi) * 0.3f + 0.5f; // waves
    default:
        return 0.5f;
    }
}

// Gives every unlocked step a degree, rests too, so that a phrase copied from this one has a
// degree ready wherever its rhythm differs. A target of 0 or more replaces the contour. What is
// recorded in m carries over into the next phrase.
void LineBuilder::phraseMelody (Candidate& c, MelodicState& m, int pos, int length, int cadence, int contour,
                                float target) noexcept
{
    // Found in advance because only the last sounding note receives the cadence.
    int lastNote = -1;
    for (int k = 0; k < length; ++k)
        if (c.on[at (pos + k)] || (locked (pos + k) && old.on[at (pos + k)]))
            lastNote = k;

    for (int k = 0; k < length; ++k)
    {
        const int step = pos + k;
        // A locked note is not picked anew but is still recorded, so the notes after it can follow
        // on from it.
        if (locked (step))
        {
            takeOld (c, step);
            if (c.on[at (step)])
                m.record (c.degree[at (step)]);
            continue;
        }
        float goal = 0.0f, pull = 0.0f;
        if (target >= 0.0f)
        {
            goal = static_cast<float> (n) * target;
            pull = 1.3f;
        }
        else
        {
            const float e = static_cast<float> (k) / static_cast<float> (length);
            goal = static_cast<float> (n) * phraseShape (contour, e);
            pull = contour != 0 ? style.contourPull : 0.0f;
        }
        const int degree = pickDegree (s, step, m, goal, pull, k == lastNote ? cadence : noCadence, stream);
        c.degree[at (step)] = static_cast<std::uint8_t> (degree);
        if (c.on[at (step)])
            m.record (degree);
    }
}

// Expects the source phrase's degrees to be in place already. m is a copy: what is recorded here
// serves only the picks below, and buildPhrases records the finished phrase once afterwards.
void LineBuilder::varyPhraseMelody (Candidate& c, MelodicState m, int pos, int length, int cadence,
                                    int contour) noexcept
{
    const float x = stream.draw();
    if (x < 0.4f)
    {
        // A new tail.
        const int quarter = length / 4;
        const int range = std::max (1, quarter);
        // 16 steps give a tail of 4 to 7. The minimum of 2 applies to short phrases: 4 steps
        // always give 2.
        const int tail = std::min (
            length, std::max (2, quarter + std::clamp (static_cast<int> (stream.draw() * static_cast<float> (range)), 0,
                                                       range - 1)));
        // The kept front is recorded first, so the new tail is picked in the light of it.
        recordNotes (c, m, pos, pos + length - tail);
        // Only the degrees come back from this copy, so the rhythm in c stays as it was.
        Candidate sung = c;
        phraseMelody (sung, m, pos + length - tail, tail, cadence, contour, noTarget);
        for (int step = pos + length - tail; step < pos + length; ++step)
            c.degree[at (step)] = sung.degree[at (step)];
    }
    else if (x < 0.7f)
    {
        // Transposed by a degree, all but the first note.
        int firstNote = -1;
        for (int step = pos; step < pos + length && firstNote < 0; ++step)
            if (c.on[at (step)])
                firstNote = step;
        for (int step = pos; step < pos + length; ++step)
        {
            if (step == firstNote)
                continue;
            // Every step draws its own direction, so 3 and 4 may become 2 and 5. The clamp holds a
            // step that would leave 0..n.
            const int move = stream.draw() < 0.5f ? -1 : 1;
            c.degree[at (step)] = static_cast<std::uint8_t> (std::clamp (c.degree[at (step)] + move, 0, n));
        }
    }
    else
    {
        // A new ending.
        int lastNote = -1;
        for (int step = pos; step < pos + length; ++step)
            if (c.on[at (step)])
                lastNote = step;
        if (lastNote < 0)
            return;
        recordNotes (c, m, pos, lastNote);
        c.degree[at (lastNote)] = static_cast<std::uint8_t> (
            pickDegree (s, lastNote, m, static_cast<float> (n) * 0.5f, 0.0f, cadence, stream));
    }
}

// Works in passes: plan, rhythm, hit count, melody. The melody has to come last, since the cadence
// falls on the last note of the finished rhythm.
void LineBuilder::buildPhrases (Candidate& c, int len, int hits) noexcept
{
    const auto& weights = pickTemplate();
    int length = style.phraseLengths[at (std::clamp (static_cast<int> (stream.draw() * 2.0f), 0, 1))];
    // Phrases must tile the lane exactly: a length of 8 does not divide 12 steps, so the lane
    // becomes one phrase of 12.
    if (length < 1 || length > len || len % length != 0)
        length = len;
    constexpr int maxPhrases = 16;
    const int phrases = std::min (len / length, maxPhrases);
    // 7 hits over 16 steps in phrases of 4 are 1.75 each, so 2, or 8 in all; adjustHitCount evens
    // out the difference later.
    const int hitsPerPhrase = std::clamp (
        roundHalfAway (static_cast<float> (length) * static_cast<float> (hits) / static_cast<float> (len)), 1, length);

    // Plan which phrases are new and which repeat the first (or the last new one).
    std::array<PhraseKind, maxPhrases> kind{};
    std::array<int, maxPhrases> source{};
    int lastNew = -1;
    for (int j = 1; j < phrases; ++j)
    {
        const float r = stream.draw();
        float f = 0, g = 0;
        // The last phrase is mostly a varied repeat: with a repeat of 0.5 and three or more
        // phrases, 7.5% are exact, 30% fall to the new branch and 62.5% are varied.
        if (j == phrases - 1)
        {
            f = style.repeat * 0.15f;
            g = phrases < 3 ? 0.2f : 0.3f;
        }
        else
        {
            g = s.variation * 0.25f + 0.15f;
            f = (1.0f - s.variation * 0.5f) * style.repeat;
        }
        // One draw splits three ways. Variation 0.4 and a repeat of 0.5 give 40% exact repeats,
        // 25% new and 35% varied; once a later phrase is new, half of that 25% repeats it instead.
        if (r < f)
            kind[at (j)] = PhraseKind::repeat;
        else if (r >= f + g)
            kind[at (j)] = PhraseKind::variedRepeat;
        else if (lastNew >= 0 && stream.draw() < 0.5f)
        {
            kind[at (j)] = PhraseKind::repeat;
            source[at (j)] = lastNew;
        }
        else
        {
            kind[at (j)] = PhraseKind::fresh;
            lastNew = j;
        }
    }

    // Rhythm.
    for (int i = 0; i < phrases; ++i)
    {
        const int pos = i * length;
        if (kind[at (i)] == PhraseKind::fresh)
        {
            placeHits (c, pos, length, hitsPerPhrase, weights);
            continue;
        }
        // A source always lies before its repeat, so its rhythm is already there to copy.
        const int from = source[at (i)] * length;
        for (int k = 0; k < length; ++k)
            c.on[at (pos + k)] = locked (pos + k) ? old.on[at (pos + k)] : c.on[at (from + k)];
        if (kind[at (i)] == PhraseKind::variedRepeat && stream.draw() < 0.6f)
        {
            // Move one hit by a step.
            const int span = std::max (1, length - 1);
            for (int attempt = 0; attempt < 8; ++attempt)
            {
                const int a =
                    std::clamp (static_cast<int> (stream.draw() * static_cast<float> (span)), 0, span - 1) + 1;
                const int b = stream.draw() < 0.5f ? a - 1 : a + 1;
                // Demanding b > 0 keeps the phrase's first step as it is. If none of the eight
                // tries fits, the rhythm stays as copied.
                if (a < length && b > 0 && b < length && ! locked (pos + a) && ! locked (pos + b) &&
                    c.on[at (pos + a)] && ! c.on[at (pos + b)])
                {
                    c.on[at (pos + a)] = false;
                    c.on[at (pos + b)] = true;
                    break;
                }
            }
        }
    }

    // Runs over the whole line after the copying, so a repeat may end up differing from its source
    // by a hit.
    adjustHitCount (c, len, hits, weights);

    const int contour = (style.contourPull > 0.0f && stream.draw() > 0.2f)
                            ? std::clamp (static_cast<int> (stream.draw() * 5.0f), 0, 4) + 1
                            : 0;
    const bool answers = style.answer && phrases > 1 && stream.draw() < 0.4f;

    // Melody.
    MelodicState m;
    for (int i = 0; i < phrases; ++i)
    {
        const int pos = i * length;
        // Every second phrase and the last one close with the answering cadence, so a single
        // phrase answers too.
        const int cadence = (i % 2 == 1 || i == phrases - 1) ? answering : questioning;
        if (kind[at (i)] == PhraseKind::fresh)
        {
            const float target = answers ? (i % 2 == 0 ? 0.25f : 0.7f) : noTarget;
            phraseMelody (c, m, pos, length, cadence, contour, target);
            continue;
        }
        const int from = source[at (i)] * length;
        for (int k = 0; k < length; ++k)
            c.degree[at (pos + k)] = c.degree[at (from + k)];
        if (kind[at (i)] == PhraseKind::variedRepeat)
            varyPhraseMelody (c, m, pos, length, cadence, contour);
        // The copy and the variation overwrite locked steps as well. They are put back before
        // recording, so that the next phrase follows the final notes.
        for (int step = pos; step < pos + length; ++step)
            if (locked (step))
                takeOld (c, step);
        recordNotes (c, m, pos, pos + length);
    }
}

} // namespace qel::pasquin::line
