/*
 * Draws the random choices behind a melodic line. rollPhraseShape sets up the run-wide shape in
 * the settings; pickDegree then weighs the degrees of the scale against the last notes and draws
 * one, and applyJitter may shift the result. Each draw advances the shared stream, so adding,
 * dropping or reordering draws changes what a given seed produces.
 */
#include "Dice.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
void rollPhraseShape (GenerateSettings& s, RandomStream& stream) noexcept
{
    s.motifLength = std::clamp (static_cast<int> (stream.draw() * 4.0f), 0, 3) + 4;
    // Other styles keep the contour they came with and use no draw here.
    if (s.style->octaveContour)
        s.contour = stream.draw() < 0.55f ? -1 : 1;
    s.motifPhase = stream.randomIndex (s.motifLength);
    s.ccShape =
        s.style->ccShapes[static_cast<std::size_t> (std::clamp (static_cast<int> (stream.draw() * 2.0f), 0, 1))];
    s.ccPhase = stream.draw() * 6.2832f;
    for (auto& w : s.accentWeights)
        w = stream.draw() * 0.6f + 0.25f;
}

// Multiplies a weight together for each degree 0..n, then draws in proportion to the weights. The
// scale size must not exceed maxDegree, the last index of the weight array.
int pickDegree (const GenerateSettings& s, int step, const MelodicState& m, float target, float pull, int cadence,
                RandomStream& stream) noexcept
{
    const auto& style = *s.style;
    const int n = s.scaleSize;
    const bool onBar = step % 16 == 0;

    std::array<float, maxDegree + 1> weights{};
    float sum = 0.0f;
    for (int i = 0; i <= n; ++i)
    {
        float w = s.scaleWeight (i) * style.intervalPreference[static_cast<std::size_t> (s.semitones (i) % 12)];
        if (i == n)
            w *= (onBar ? 0.3f : 1.0f) * style.octaveDegree;

        const bool root = s.isRoot (i);
        if (step % 4 == 0)
        {
            // With beatRoot 0.9 and offBarBeat 0.1, a root is weighted 8.2 times at a bar start
            // but 1.36 times on the other beats.
            const float beat = (onBar ? 1.0f : style.offBarBeat) * style.beatRoot;
            if (root)
                w *= onBar ? 8.0f * beat + 1.0f : 4.0f * beat + 1.0f;
            else if (s.isFifth (i))
                w *= 1.5f * beat + 1.0f;
        }

        int distance = std::abs (m.prev - i);
        bool rootJump = false;
        if (! root && m.prev >= 0 && ! s.isRoot (m.prev))
            w *= style.nonRootPair;
        else if (root && m.prev >= 0 && s.isRoot (m.prev) && i != m.prev)
        {
            // A move between degree 0 and the octave is no melodic leap: it can count as one step,
            // and the leap rule below passes over it.
            rootJump = true;
            if (style.rootLeapAsStep)
                distance = 1;
        }

        // Weight falls off with distance: a leap tolerance of 0.4 leaves a move of three degrees
        // about 0.26 of its weight.
        float t = std::exp (-(1.0f - style.leapTolerance) * static_cast<float> (distance) * 0.75f) * w;

        // After a move of more than two degrees, going on in the same direction is discouraged and
        // a turn back by one or two degrees is favoured.
        if (std::abs (m.interval) > 2 && ! rootJump && i != m.prev)
        {
            const bool continues = (i - m.prev > 0) == (m.interval > 0);
            t *= continues ? 0.35f : (distance > 2 ? 1.0f : 1.8f);
        }
        else if (i == m.prev && m.prev == m.prevPrev && ! root)
            t *= 0.25f; // a third equal non-root note

        if (pull > 0.0f)
        {
            // A bell curve around the target that widens with the scale; pull sets how steep it
            // is.
            const float v = (static_cast<float> (i) - target) / (static_cast<float> (n) * 0.3f + 1.0f);
            t *= std::exp (-v * v * pull);
        }

        if (cadence == answering)
        {
            if (root)
                t *= 2.5f;
            else if (s.isFifth (i))
                t *= 1.6f;
            else if (m.first >= 0 && std::abs (i - m.first) == 1)
                t *= 1.5f;
            else
                t *= 0.8f;
        }
        else if (cadence == questioning)
            t *= root ? 0.4f : 1.4f;

        // Variation flattens the weights: at 1 the exponent is 0.5, so 9 to 1 becomes 3 to 1. The
        // floor leaves each degree a small chance and keeps the sum above zero.
        weights[static_cast<std::size_t> (i)] = std::pow (std::max (t, 0.000001f), 1.0f - s.variation * 0.5f);
        sum += weights[static_cast<std::size_t> (i)];
    }

    float x = stream.draw() * sum;
    for (int i = 0; i <= n; ++i)
    {
        x -= weights[static_cast<std::size_t> (i)];
        if (x <= 0.0f)
            return i;
    }
    // Reached if rounding leaves a remainder after the last weight.
    return 0;
}

int applyJitter (const GenerateSettings& s, int degree, RandomStream& stream) noexcept
{
    const float j = s.jitter;
    const int n = s.scaleSize;
    if (std::abs (j - 0.5f) < 0.001f)
        return degree;
    if (j < 0.5f)
    {
        // At jitter 0.25 half of the non-roots are pulled. With seven degrees, 3 goes to 0 and 4
        // goes to 7.
        if (! s.isRoot (degree) && stream.draw() < 1.0f - 2.0f * j)
            return 2 * degree < n ? 0 : n;
        return degree;
    }
    if (stream.draw() < (j - 0.5f) * 1.2f)
    {
        const int size = stream.randomIndex (3) + 1;
        int d = degree + (stream.draw() < 0.5f ? -size : size);
        // A move past either end is reflected: with n = 7, -2 becomes 2 and 9 becomes 5. In very
        // small scales the reflection can overshoot again, hence the final clamp.
        if (d < 0)
            d = -d;
        if (d > n)
            d = 2 * n - d;
        return std::clamp (d, 0, n);
    }
    return degree;
}

float rootShareTarget (const GenerateSettings& s) noexcept
{
    const auto& style = *s.style;
    // With a root share of 0.72 the target runs from 0.895 at variation 0 down to 0.395 at 1.
    if (style.shuffledLine)
        return std::clamp ((0.35f - s.variation) * 0.5f + style.rootShare, 0.3f, 0.95f);
    return style.rootShare;
}
} // namespace qel::pasquin
