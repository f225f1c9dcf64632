/*
 * Fills the lanes that accompany the notes, from velocity to the two controller lanes. diceLane
 * asks valueForStep for each unlocked step in turn and stores the answer with setLaneValue, while
 * the cc2 lane is drawn as one curve by diceWalk. The values depend on what the pattern holds at
 * that moment: lengths look at degrees and octaves, and cc1 can follow the accents in the velocity
 * lane, so those lanes must be filled first if the others are to match them. The count of slides
 * in a row is kept in the settings from step to step.
 */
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

    float velocityFor (const GenerateSettings& s, const StepContext& ctx, int p, RandomStream& stream) noexcept
    {
        const auto& style = *s.style;
        const float amount = style.accentAmount;
        bool accent = false;
        if (ctx.on)
        {
            switch (style.accentKind)
            {
            case 0:
            {
                // Step 3 after a rest with an amount of 0.4 gives 0.4 × 1.4 × 1.2 × 0.75, about
                // 0.5.
                const float chance = amount * (ctx.prevOff ? 1.4f : 1.0f) * ((p % 3 == 0 && p % 4 != 0) ? 1.2f : 1.0f) *
                                     (p == 0 ? 1.8f : (p % 2 == 1 ? 0.75f : 1.0f));
                accent = chance > stream.draw();
                break;
            }
            case 1:
                accent = (p % 4 == 0 ? amount + 0.55f : amount * 0.25f) > stream.draw();
                break;
            case 2:
                accent = (p % 4 == 2 ? amount + 0.5f : amount * 0.2f) > stream.draw();
                break;
            case 3:
                // Counts notes, not steps, so rests do not shift the accent: phase 0 and length 3
                // accent notes 0, 3 and 6. The lower bound avoids a division by zero.
                accent = (s.motifPhase + ctx.notesBefore) % std::max (1, s.motifLength) == 0;
                break;
            default:
                accent = amount > stream.draw();
                break;
            }
        }

        // An accent is told from other notes by a velocity of 0.9 or more, in stepContext and
        // cc1For. Both returns keep to that: here plain steps stay near 0.66.
        if (style.accentKind == 0 || style.accentKind == 4)
            return accent ? 1.0f : (stream.draw() - 0.5f) * 0.04f + 0.66f;

        // At Variation 1 the spread is at most 0.078 either way, so accents stay above 0.9 and
        // plain steps below 0.88.
        const float base = accent ? 0.98f : (p % 4 == 0 ? 0.8f : (p % 2 == 0 ? 0.7f : 0.62f));
        return std::clamp (base + (stream.draw() - 0.5f) * 0.12f * (s.variation + 0.3f), 0.15f, 1.0f);
    }

    // A slide is exactly 1 and every other length ends at 0.9, so the two stay distinct. Steps
    // must be asked for in order, since slideRun counts the slides just before.
    float lengthFor (GenerateSettings& s, const StepContext& ctx, RandomStream& stream) noexcept
    {
        const auto& style = *s.style;
        float v = (stream.draw() - 0.5f) * 2.0f * style.gateSpread * (s.variation + 0.4f) + style.gateBase;
        constexpr int maxSlidesInARow = 3;
        // After three slides the next step skips this branch and resets the count, which breaks
        // the chain for at least one step.
        if (ctx.on && ctx.nextOn && s.slideRun < maxSlidesInARow)
        {
            const int distance = std::abs (ctx.nextPitch - ctx.pitch);
            // The distance is in semitones: a repeated pitch has its own chance, one or two
            // semitones are favoured, and an octave or more is scaled by the style.
            const float q = distance == 0
                                ? style.slideSame
                                : style.slide * (distance >= 12 ? style.slideWide : (distance <= 2 ? 1.2f : 1.0f));
            if (q > stream.draw())
            {
                ++s.slideRun;
                return 1.0f; // a slide: the note lasts the whole step
            }
        }
        s.slideRun = 0;
        // A note before a rest has room to ring, so a style with long gates lengthens it by 0.15.
        if (ctx.on && ! ctx.nextOn && style.gateBase >= 0.6f)
            v += 0.15f;
        return std::clamp (v, 0.1f, 0.9f);
    }

    float chanceFor (const GenerateSettings& s, const StepContext& ctx, int p, RandomStream& stream) noexcept
    {
        if (s.chanceGate && s.singleLane)
        {
            // The Variation term belongs to the off-beat branch alone: at Variation 1 beats keep
            // 0.92, while other even steps fall to 0.47 and odd ones to 0.33.
            const float q = p % 4 == 0 ? 0.92f : (p % 2 == 0 ? 0.72f : 0.58f) - s.variation * 0.25f;
            return q > stream.draw() ? 1.0f : 0.0f;
        }
        const float q =
            std::max (s.singleLane ? s.variation * 0.3f + 0.25f : 0.0f, (s.variation + 0.5f) * s.style->chanceDrop);
        // Rests and beats always play in full. Roots do so too, except when this lane is diced
        // alone.
        if (! ctx.on || p % 4 == 0 || (! s.singleLane && s.isRoot (ctx.degree)))
            return 1.0f;
        if (q > stream.draw())
            return s.chanceGate ? 0.0f : stream.draw() * 0.35f + 0.45f;
        return 1.0f;
    }

    float octaveFor (const GenerateSettings& s, const StepContext& ctx, int step, int p, RandomStream& stream) noexcept
    {
        const auto& style = *s.style;
        const float chance = style.octaveChance;
        switch (style.octaveKind)
        {
        case 2:
            // Raises every second block of eight steps, such as 8 to 15. It goes by the step
            // alone, so rests get a value too.
            if ((step / 8) % 2 == 1)
                return s.variation * 0.3f + 0.6f > stream.draw() ? 1.0f : 0.0f;
            return 0.0f;
        case 4:
        {
            const int shift = stream.randomIndex (3) - 1;
            // Both draws are made before the test for a rest, so the step takes the same number of
            // draws either way. Each may add the shift, giving -2 to 2.
            const float r1 = stream.draw(), r2 = stream.draw();
            if (! ctx.on || p == 0)
                return 0.0f;
            return static_cast<float> ((chance > r1 ? shift : 0) + (chance > r2 ? shift : 0));
        }
        default:
        {
            int direction = style.octaveDirection;
            if (direction == 0)
                direction = style.octaveContour ? s.contour : (stream.draw() < 0.55f ? -1 : 1);
            float q = chance * (ctx.prevOff ? 0.7f : 1.0f);
            // Holds back a jump up from the degree at scaleSize; the next test favours a jump down
            // from degree 0 when the style leaves the direction open.
            if (ctx.degree == s.scaleSize && direction > 0)
                q *= 0.3f;
            if (ctx.degree == 0 && direction < 0 && style.octaveDirection == 0)
                q *= 1.5f;
            if (! ctx.on || p == 0)
                return 0.0f;
            return q > stream.draw() ? static_cast<float> (direction) : 0.0f;
        }
        }
    }

    float ratchetFor (const GenerateSettings& s, const StepContext& ctx, int p, RandomStream& stream) noexcept
    {
        const bool barEnd = p >= 12;
        // Diced alone at Variation 0.5, the chance is at least 0.22, or 0.35 at the end of the
        // bar. Otherwise only the style decides.
        const float q = s.singleLane ? (s.variation * 0.2f + 0.12f) * (barEnd ? 1.6f : 1.0f) : 0.0f;
        const float r = (barEnd ? 2.5f : 0.6f) * s.style->ratchet;
        if (! ctx.on || p % 4 == 0)
            return 1.0f;
        if (std::max (q, r) > stream.draw())
            return stream.draw() < 0.8f ? 2.0f : 3.0f;
        return 1.0f;
    }

    float cc1For (const GenerateSettings& s, const Pattern& pattern, int step, int len, RandomStream& stream) noexcept
    {
        float base = 0.35f;
        switch (s.ccShape)
        {
        case 0: // follows the accents, fading over up to eight steps
            // The nearest accent ends the search: on the step itself the base is 0.9, two steps
            // later about 0.56. Each lane is wrapped by its own length, as they may differ.
            for (int k = 0; k < std::min (len, 8); ++k)
            {
                const int back = (step + len - k) % len;
                if (pattern.on[at (back % pattern.laneLength (notesLane))] &&
                    pattern.velocity[at (back % pattern.laneLength (velocityLane))] >= 0.9f)
                {
                    base = 0.35f + 0.55f * std::pow (0.62f, static_cast<float> (k));
                    break;
                }
            }
            break;
        case 1:
            base = std::clamp (
                std::sin (static_cast<float> (step) / static_cast<float> (std::max (1, len)) * 6.2832f + s.ccPhase) *
                        0.35f +
                    0.5f,
                0.0f, 1.0f);
            break;
        case 2:
            // Climbs from 0.15 to 0.9 at the last step. The lower bound avoids a division by zero
            // in a lane of one step.
            base = static_cast<float> (step) * 0.75f / static_cast<float> (std::max (1, len - 1)) + 0.15f;
            break;
        default:
            base = s.accentWeights[at ((step / 4) % 16)];
            break;
        }
        return base + (stream.draw() - 0.5f) * 0.04f * s.variation;
    }

    // The whole curve is drawn before anything is written, so a locked step keeps its value
    // without breaking the walk around it.
    void diceWalk (Pattern& pattern, int len, RandomStream& stream) noexcept
    {
        StepArray<float> v{};
        float m = stream.draw() * 0.3f + 0.35f;
        for (int j = 0; j < len; ++j)
        {
            v[at (j)] = m;
            m = std::clamp (m + (stream.draw() - 0.5f) * 0.18f, 0.15f, 0.85f);
        }
        // Bend the last quarter back towards the start so that the loop closes.
        const int bend = std::max (1, len / 4);
        // With 16 steps the last four move 1/5, 2/5, 3/5 and 4/5 of the way to the first value.
        for (int k = 1; k <= bend; ++k)
        {
            auto& x = v[at (len - bend + k - 1)];
            x += (static_cast<float> (k) / static_cast<float> (bend + 1)) * (v[0] - x);
        }
        for (int j = 0; j < len; ++j)
            if (! pattern.stepLocked[cc2Lane][at (j)])
                pattern.cc2[at (j)] = v[at (j)];
    }
} // namespace

// Reads the notes as a loop, so the first step's predecessor is the last one. With a notes lane of
// 12, step 13 reads note 1, while the velocity is looked up from the unwrapped step. The notes,
// octave and velocity lanes need a length of at least 1.
StepContext stepContext (const GenerateSettings& s, const Pattern& pattern, int step) noexcept
{
    const int d = pattern.laneLength (notesLane);
    const int i = step % d;
    const int next = (i + 1) % d;
    const int octaves = pattern.laneLength (octaveLane);
    const auto pitchOf = [&] (int k)
    { return s.semitones (pattern.degree[at (k)]) + 12 * pattern.octave[at (k % octaves)]; };

    StepContext ctx;
    ctx.on = pattern.on[at (i)];
    ctx.prevOff = ! pattern.on[at ((i - 1 + d) % d)];
    ctx.nextOn = pattern.on[at (next)];
    ctx.accent = ctx.on && pattern.velocity[at (step % pattern.laneLength (velocityLane))] >= 0.9f;
    ctx.degree = pattern.degree[at (i)];
    ctx.pitch = pitchOf (i);
    ctx.nextPitch = pitchOf (next);
    ctx.notesBefore = static_cast<int> (std::count (pattern.on.begin(), pattern.on.begin() + i, true));
    return ctx;
}

// Metric rules use the place within 16 steps. The cc2 lane has no case here and would get 0, which
// is why diceLane sends it to diceWalk.
float valueForStep (GenerateSettings& s, const Pattern& pattern, int lane, int step, int laneLength,
                    RandomStream& stream) noexcept
{
    const int p = step % 16;
    const auto ctx = stepContext (s, pattern, step);
    switch (lane)
    {
    case velocityLane:
        return velocityFor (s, ctx, p, stream);
    case lengthLane:
        return lengthFor (s, ctx, stream);
    case chanceLane:
        return chanceFor (s, ctx, p, stream);
    case octaveLane:
        return octaveFor (s, ctx, step, p, stream);
    case ratchetLane:
        return ratchetFor (s, ctx, p, stream);
    case cc1Lane:
        return cc1For (s, pattern, step, std::max (1, laneLength), stream);
    default:
        return 0.0f;
    }
}

// Octaves and ratchets are rounded before the clamp, so 2.6 counts as 3 before the limits apply. A
// lane of neither kind is left untouched.
void setLaneValue (Pattern& pattern, int lane, int step, float value) noexcept
{
    const auto i = at (step);
    if (auto* values = pattern.unitLane (lane))
        (*values)[i] = std::clamp (value, 0.0f, 1.0f);
    else if (lane == octaveLane)
        pattern.octave[i] =
            static_cast<std::int8_t> (std::clamp (static_cast<int> (std::round (value)), minOctave, maxOctave));
    else if (lane == ratchetLane)
        pattern.ratchet[i] =
            static_cast<std::uint8_t> (std::clamp (static_cast<int> (std::round (value)), minRatchet, maxRatchet));
}

float laneValue (const Pattern& pattern, int lane, int step) noexcept
{
    const auto i = at (step);
    if (const auto* values = pattern.unitLane (lane))
        return (*values)[i];
    if (lane == octaveLane)
        return pattern.octave[i];
    if (lane == ratchetLane)
        return pattern.ratchet[i];
    return 0.0f;
}

void diceLane (GenerateSettings& s, Pattern& pattern, int lane, RandomStream& stream) noexcept
{
    // The range is tested first, so a lane number outside it is never used as an index.
    if (lane < velocityLane || lane > cc2Lane || pattern.laneLocked[at (lane)])
        return;
    // Slides counted in an earlier run must not shorten the first chain of this one.
    s.slideRun = 0;
    const int len = pattern.laneLength (lane);
    const auto& locks = pattern.stepLocked[at (lane)];

    if (lane == cc2Lane)
        diceWalk (pattern, len, stream);
    else
        for (int j = 0; j < len; ++j)
            if (! locks[at (j)])
                setLaneValue (pattern, lane, j, valueForStep (s, pattern, lane, j, len, stream));

    // Steps past the lane's end repeat it, locked values included: with a length of 12, step 12
    // takes the value of step 0.
    for (int j = len; j < numSteps; ++j)
        if (! locks[at (j)])
            setLaneValue (pattern, lane, j, laneValue (pattern, lane, j % len));
}
} // namespace qel::pasquin
