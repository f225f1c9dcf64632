/*
 * Turns a launched grain into a running voice and works out the level corrections it needs.
 * updateShape derives those corrections and the envelope settings from the current parameters, and
 * startVoice copies them into the voice, so updateShape has to run after a parameter change and
 * before the next grain. Grains already sounding keep the values they started with. A voice that
 * is taken over or stopped is first rendered up to the current chunk offset, so its output does
 * not end early.
 */
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Starting, shaping and rendering grain voices, and the normalisations that keep a grain's level independent of
// its shape, family, punch, size and rate.

namespace qel::mirrel
{
namespace
{
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float envelopeDepth = 0.35f;
    constexpr float punchAttackMs = 73.0f, punchHoldMs = 17.0f;
    constexpr float attackFloorMs = 8.0f;
    constexpr float tiltDepth = 0.3f, tiltLowHz = 300.0f, tiltHighHz = 4000.0f;
    constexpr float bandLayerDepth = 0.25f;
    constexpr double lowCrossoverHz = 200.0, highCrossoverHz = 2000.0;
} // namespace

// Maps shape to the constant k that windowValue expects. At shape 0.5 the three families get 33,
// 6.7 and 7.9; the third falls as shape rises. Family 0 has no such constant, as it is built from
// attack and steepness.
float GrainEngine::windowParameter() const noexcept
{
    switch (shapeFamily)
    {
    case 1:
        return 6.0f + 54.0f * shape;
    case 2:
        return 2.4f + 8.6f * shape;
    case 3:
        return 14.0f - 12.2f * shape;
    default:
        return 0.0f;
    }
}

// Expects u from 0 to 1 across the grain. Families 1 and 2 peak in the middle and reach zero at
// both ends, while family 3 starts at 1 and decays to zero.
float GrainEngine::windowValue (int family, float k, float u) noexcept
{
    switch (family)
    {
    case 1:
    {
        // This is the curve's height at both edges, where (u - 0.5) squared is 0.25. Subtracting
        // it brings the edges to zero, and the division brings the centre back to 1.
        const float floor = std::exp (-k / 4.0f);
        return (std::exp (-k * (u - 0.5f) * (u - 0.5f)) - floor) / std::max (1.0f - floor, 1.0e-6f);
    }
    case 2:
    {
        const float t = pi * k * (u - 0.5f);
        // At the centre this would be 0 / 0, so the limit value 1 is used.
        const float sinc = std::abs (t) < 1.0e-5f ? 1.0f : std::sin (t) / t;
        return sinc * (0.5f - 0.5f * std::cos (2.0f * pi * u));
    }
    case 3:
    {
        const float floor = std::exp (-k);
        return (std::exp (-k * u) - floor) / std::max (1.0f - floor, 1.0e-6f);
    }
    default:
        return 0.0f;
    }
}

void GrainEngine::updateShape() noexcept
{
    // Higher shape means a sharper grain: the attack goes from 3 ms to 1 ms while steepness rises
    // from 1 to 8.
    attackMs = 3.0f + (1.0f - 3.0f) * shape;
    steepness = 1.0f + 7.0f * shape;

    float windowRms = 1.0f;
    if (shapeFamily == 0)
    {
        const double s = steepness, sf = std::max (s, 0.05);
        const double e1 = std::exp (-s), e2 = std::exp (-2.0 * s);
        // The exact mean square of the decay (exp(-s u) - e1) / (1 - e1) over the grain, with the
        // attack left out. Steepness 1 gives about 0.257, an RMS near 0.507.
        const double meanSquare =
            ((1.0 - e2) / (2.0 * sf) - 2.0 * e1 * (1.0 - e1) / sf + e2) / std::max ((1.0 - e1) * (1.0 - e1), 1.0e-6);
        windowRms = static_cast<float> (std::sqrt (std::max (meanSquare, 1.0e-6)));
    }
    else
    {
        const float k = windowParameter();
        // The other families are measured at 128 midpoints, and only when the family or its
        // constant has changed.
        if (shapeCache.family != shapeFamily || shapeCache.parameter != k)
        {
            double sum = 0.0;
            for (int m = 0; m < 128; ++m)
            {
                const double v = windowValue (shapeFamily, k, (static_cast<float> (m) + 0.5f) / 128.0f);
                sum += v * v;
            }
            shapeCache.family = shapeFamily;
            shapeCache.parameter = k;
            shapeCache.rms = static_cast<float> (std::sqrt (std::max (sum / 128.0, 1.0e-12)));
        }
        windowRms = shapeCache.rms;
    }

    const float size = std::max (static_cast<float> (sizeMs * 0.001 * fs), 1.0f);
    float punchShare = 1.0f;
    if (shapeFamily == 0 && punch > 0.0f)
    {
        if (shapeCache.punch != punch || shapeCache.steepness != steepness || shapeCache.sizeSamples != size)
        {
            const float a = punchAttackMs * 0.001f * static_cast<float> (fs);
            const float h = punchHoldMs * 0.001f * static_cast<float> (fs);
            const float scale = std::min (size / (a + h), 1.0f);
            // Knee and hold are the punch envelope's corners as fractions, matching what
            // startVoice sets. At full punch a 180 ms grain rises for 73 ms, holds for 90 and
            // releases over the last 17. Grains under 90 ms shrink both times by the same scale.
            const float knee = std::clamp (scale * a * punch / size, 0.01f, 0.95f);
            const float hold = std::clamp (1.0f - scale * h / (size * (1.0f - knee)), 0.0f, 0.98f);
            const float floor = std::exp (-steepness);
            double sum = 0.0;
            for (int m = 0; m < 64; ++m)
            {
                const float u = (static_cast<float> (m) + 0.5f) / 64.0f;
                float value = 0.0f;
                if (u < knee)
                    value = u / knee;
                else
                {
                    const float t = (u - knee) / (1.0f - knee);
                    const float d = (std::exp (-steepness * t) - floor) / std::max (1.0f - floor, 1.0e-6f);
                    const float lin = t < hold ? 1.0f : (1.0f - t) / std::max (1.0f - hold, 1.0e-6f);
                    value = d + (lin - d) * punch;
                }
                sum += static_cast<double> (value) * value;
            }
            shapeCache.punch = punch;
            shapeCache.steepness = steepness;
            shapeCache.sizeSamples = size;
            shapeCache.punchRms = static_cast<float> (std::sqrt (std::max (sum / 64.0, 1.0e-12)));
        }
        // windowRms cancels out when this is multiplied into voiceNormalisation, which leaves the
        // punch envelope's own RMS as the divisor.
        punchShare = windowRms / shapeCache.punchRms;
    }

    // The random gain 1 - r u has mean square G; with punch the depth shrinks, and e keeps the level where it was.
    const float g = 1.0f - envelopeDepth + envelopeDepth * envelopeDepth / 3.0f;
    float evenness = 1.0f;
    if (punch > 0.0f)
    {
        const float r = (1.0f - punch) * envelopeDepth;
        evenness = std::sqrt (g) / std::sqrt (std::max (1.0f - r + r * r / 3.0f, 1.0e-6f));
    }
    voiceNormalisation = 0.6124f / windowRms * punchShare * evenness;
    // Size times rate acts as an overlap count, and unrelated grains add up by the square root:
    // 100 ms at rate 40 gives 4 and halves the gain. Below 1 the count is held at 1, so sparse
    // grains are not boosted.
    bus.gainTarget = 1.4f / (std::sqrt (std::max (sizeMs * rate * 0.001f, 1.0f)) * std::sqrt (std::max (g, 1.0e-6f)));

    const float depth = shapeFamily == 0 ? (1.0f - punch) * bandLayerDepth : 0.0f;
    const float f = 1.0f + 2.0f * depth;
    // Without punch f is 1.5, so the lengths scale by 1.5, 1 and 0.67 and the gains by 0.82, 1 and
    // 1.22. Gain squared times length stays 1 in each band, which keeps their energy balanced.
    bandFactors = {f, 1.0f, 1.0f / f};
    bandGains = {1.0f / std::sqrt (f), 1.0f, std::sqrt (f)};

    // One-pole coefficients: at 48 kHz, 200 Hz gives about 0.974 and 2000 Hz about 0.770.
    auto crossover = [this] (double hz)
    { return static_cast<float> (std::exp (-2.0 * std::numbers::pi * std::clamp (hz, 20.0, 0.45 * fs) / fs)); };
    lowCrossover = crossover (lowCrossoverHz);
    highCrossover = crossover (highCrossoverHz);
    updatePitchNormalisation();
}

// Scans blocks from..to away from the position, backwards when step is -1, and returns 0 if the
// range is empty. The caller must rule out an empty ring first, because the length is a divisor.
float GrainEngine::blockPeak (int position, int step, int from, int to) const noexcept
{
    const int length = live.length(), blocks = live.blocks();
    float peak = 0.0f;
    for (int k = from; k <= to; ++k)
    {
        const int p = position + RecordRing::blockLength * step * k;
        const int block = std::min (((p % length) + length) % length / RecordRing::blockLength, blocks - 1);
        peak = std::max (peak, live.envelope[static_cast<size_t> (block)]);
    }
    return peak;
}

// Compares the level around the start with the levels further behind and ahead in reading
// direction. With a peak of 0.4, 0.3 before and 0.5 after count as inside a sound. Only 0.1 before
// means the sound begins here, and 0.9 after means it is still rising; both return false and keep
// the short attack.
bool GrainEngine::startsInsideSound (double start, double ratio) const noexcept
{
    if (live.samples.empty() || live.envelope.empty())
        return false;
    const int length = live.length();
    const int i = static_cast<int> (start);
    const int dir = ratio >= 0.0 ? 1 : -1;
    const int d = ((writeIndex - i) % length + length) % length;
    // Counts the samples to the write head on each side. The scans stop short of it, because new
    // and old audio meet there.
    const int ahead = dir > 0 ? d : length - d, behind = dir > 0 ? length - d : d;
    const int aheadBlocks = std::max (0, ahead / RecordRing::blockLength - 1);
    const int behindBlocks = std::max (0, behind / RecordRing::blockLength - 1);

    float peak = blockPeak (i, 1, 0, 0);
    if (behindBlocks >= 1)
        peak = std::max (peak, blockPeak (i, -dir, 1, 1));
    if (aheadBlocks >= 1)
        peak = std::max (peak, blockPeak (i, dir, 1, 1));
    if (peak <= 0.0001f)
        return false;
    const float before = blockPeak (i, -dir, snapNear, std::min (behindBlocks, snapFar));
    if (before < 0.5f * peak)
        return false;
    const float after = blockPeak (i, dir, snapNear, std::min (aheadBlocks, snapFar));
    return after * 0.5f <= peak;
}

void GrainEngine::startVoice (GrainVoice& v, double start, double ratio, int length, float pan, float gain, int layer,
                              float layerGain, float sendFactor) noexcept
{
    v.position = start;
    v.renderFrom = chunk.offset;
    v.rate = ratio;
    v.length = std::max (length, 1);
    v.age = 0;

    float attack = attackMs, steep = steepness;
    const float r = (1.0f - punch) * envelopeDepth;
    // Without punch the attack varies by 35 percent either way and steepness by a factor of about
    // 0.70 to 1.42. At full punch these draws are skipped and the voice follows the settings
    // exactly.
    if (r > 0.0f)
    {
        attack = std::max (attack * (1.0f + (2.0f * uniform() - 1.0f) * r), 0.1f);
        steep = std::clamp (std::exp ((2.0f * uniform() - 1.0f) * r) * steep, 0.25f, 12.0f);
    }
    v.family = shapeFamily;
    float k = windowParameter();
    if (r > 0.0f && shapeFamily != 0)
        k = std::clamp (std::exp ((2.0f * uniform() - 1.0f) * r) * k, 0.3f * k, 3.0f * k);
    v.windowParameter = k;
    if (attack < attackFloorMs && startsInsideSound (start, ratio))
        attack = attackFloorMs; // a grain that starts inside a sound fades in rather than clicks

    // The attack may take at most half the grain, so a 10 ms grain fades in over no more than 5 ms
    // even when the 8 ms floor applied. Punch lifts this cap to make room for its longer rise.
    int limit = std::max (1, v.length / 2);
    float attackSamples = attack * 0.001f * static_cast<float> (fs);
    float scale = 1.0f;
    const float a = punchAttackMs * 0.001f * static_cast<float> (fs),
                h = punchHoldMs * 0.001f * static_cast<float> (fs);
    if (punch > 0.0f)
    {
        scale = std::min (static_cast<float> (v.length) / (a + h), 1.0f);
        limit = std::max (limit, static_cast<int> (scale * a));
        attackSamples += (scale * a - attackSamples) * punch;
    }
    v.attack = std::clamp (static_cast<int> (attackSamples), 1, limit);
    const float rest = static_cast<float> (std::max (1, v.length - v.attack));
    v.punch = punch;
    v.inverseRest = 1.0f / rest;
    v.holdFraction = punch > 0.0f ? std::clamp (1.0f - scale * h / rest, 0.0f, 0.98f) : 1.0f;
    v.inverseRelease = 1.0f / std::max (1.0f - v.holdFraction, 1.0e-6f);
    v.decayGain = 1.0f;
    // Multiplied in once per sample, this takes the decay from 1 to expSteepness over the rest of
    // the grain, so subtracting expSteepness ends it at zero.
    v.decayMultiplier = std::exp (-steep / rest);
    v.expSteepness = std::exp (-steep);
    v.inverseDecayRange = 1.0f / std::max (1.0f - v.expSteepness, 1.0e-6f);

    // Constant-power panning: pan -1 is fully left, 0 gives both sides 0.707, and the squared
    // gains always add up to the squared level.
    const float angle = (pan + 1.0f) * pi / 4.0f;
    const float level = gain * voiceNormalisation * layerGain;
    v.leftGain = std::cos (angle) * level;
    v.rightGain = std::sin (angle) * level;
    v.active = true;
    v.holdCounter = 0;
    v.layer = layer;
    v.lowState = v.midState = 0.0f;
    // The mix gains are fixed for the grain's life, so they are worked out once here rather than every chunk.
    const float feedbackFactor = std::abs (ratio) > 1.0 ? static_cast<float> (1.0 / std::abs (ratio)) : 1.0f;
    // The feedback factor is 0.5 for a grain one octave up and 1 for grains at or below normal
    // speed, while sendFactor comes from launchGrain.
    v.sendGain = (v.leftGain + v.rightGain) * 0.5f * sendFactor;
    v.feedbackGain = (v.leftGain + v.rightGain) * 0.5f * feedbackFactor;

    v.tiltAmount = 0.0f;
    v.tiltState = 0.0f;
    v.tiltNormaliser = 1.0f;
    if (tiltDepth > 0.0f)
    {
        v.tiltAmount = (2.0f * uniform() - 1.0f) * tiltDepth;
        const float lo = std::max (std::min (tiltLowHz, tiltHighHz), 20.0f);
        const float hi = std::max (std::max (tiltLowHz, tiltHighHz), 1.01f * lo);
        // The corner is spread evenly in pitch rather than in hertz: a draw of 0.5 between 300 and
        // 4000 gives about 1095 Hz.
        const float hz = std::clamp (lo * std::pow (hi / lo, uniform()), 20.0f, 0.45f * static_cast<float> (fs));
        v.tiltCoefficient = 1.0f - std::exp (-2.0f * pi * hz / static_cast<float> (fs));
        // Only a negative tilt is scaled down; at -0.3 the factor is about 0.77.
        v.tiltNormaliser = 1.0f / (1.0f + std::max (-v.tiltAmount, 0.0f));
    }
}

// The rendering has to happen before the return, since startVoice then overwrites the position,
// age and gains of the old grain.
GrainVoice& GrainEngine::allocateVoice() noexcept
{
    auto& v = banks[static_cast<size_t> (activeBank)].allocate();
    if (v.active)
        renderVoice (v, activeBank, chunk.offset); // the grain it stops is heard up to here
    return v;
}

// Accepts any bank, not just the active one. VoiceBank::stop, by contrast, clears the flags
// without rendering anything.
void GrainEngine::stopBank (int bank) noexcept
{
    for (auto& v : banks[static_cast<size_t> (bank)].voices)
    {
        if (v.active)
            renderVoice (v, bank, chunk.offset);
        v.active = false;
    }
}
} // namespace qel::mirrel
