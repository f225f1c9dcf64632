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

    float catmullRom (float a, float b, float c, float d, float t) noexcept
    {
        return b + 0.5f * t * (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
    }
} // namespace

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

float GrainEngine::windowValue (int family, float k, float u) noexcept
{
    switch (family)
    {
    case 1:
    {
        const float floor = std::exp (-k / 4.0f);
        return (std::exp (-k * (u - 0.5f) * (u - 0.5f)) - floor) / std::max (1.0f - floor, 1.0e-6f);
    }
    case 2:
    {
        const float t = pi * k * (u - 0.5f);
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
    attackMs = 3.0f + (1.0f - 3.0f) * shape;
    steepness = 1.0f + 7.0f * shape;

    float windowRms = 1.0f;
    if (shapeFamily == 0)
    {
        const double s = steepness, sf = std::max (s, 0.05);
        const double e1 = std::exp (-s), e2 = std::exp (-2.0 * s);
        const double meanSquare =
            ((1.0 - e2) / (2.0 * sf) - 2.0 * e1 * (1.0 - e1) / sf + e2) / std::max ((1.0 - e1) * (1.0 - e1), 1.0e-6);
        windowRms = static_cast<float> (std::sqrt (std::max (meanSquare, 1.0e-6)));
    }
    else
    {
        const float k = windowParameter();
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
    bus.gainTarget = 1.4f / (std::sqrt (std::max (sizeMs * rate * 0.001f, 1.0f)) * std::sqrt (std::max (g, 1.0e-6f)));

    const float depth = shapeFamily == 0 ? (1.0f - punch) * bandLayerDepth : 0.0f;
    const float f = 1.0f + 2.0f * depth;
    bandFactors = {f, 1.0f, 1.0f / f};
    bandGains = {1.0f / std::sqrt (f), 1.0f, std::sqrt (f)};

    auto crossover = [this] (double hz)
    { return static_cast<float> (std::exp (-2.0 * std::numbers::pi * std::clamp (hz, 20.0, 0.45 * fs) / fs)); };
    lowCrossover = crossover (lowCrossoverHz);
    highCrossover = crossover (highCrossoverHz);
    updatePitchNormalisation();
}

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

bool GrainEngine::startsInsideSound (double start, double ratio) const noexcept
{
    if (live.samples.empty() || live.envelope.empty())
        return false;
    const int length = live.length();
    const int i = static_cast<int> (start);
    const int dir = ratio >= 0.0 ? 1 : -1;
    const int d = ((writeIndex - i) % length + length) % length;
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
    v.decayGain = 1.0f;
    v.decayMultiplier = std::exp (-steep / rest);
    v.expSteepness = std::exp (-steep);
    v.inverseDecayRange = 1.0f / std::max (1.0f - v.expSteepness, 1.0e-6f);

    const float angle = (pan + 1.0f) * pi / 4.0f;
    const float level = gain * voiceNormalisation * layerGain;
    v.leftGain = std::cos (angle) * level;
    v.rightGain = std::sin (angle) * level;
    v.active = true;
    v.holdCounter = 0;
    v.layer = layer;
    v.lowState = v.midState = 0.0f;
    v.sendFactor = sendFactor;
    v.feedbackFactor = std::abs (ratio) > 1.0 ? static_cast<float> (1.0 / std::abs (ratio)) : 1.0f;

    v.tiltAmount = 0.0f;
    v.tiltState = 0.0f;
    v.tiltNormaliser = 1.0f;
    if (tiltDepth > 0.0f)
    {
        v.tiltAmount = (2.0f * uniform() - 1.0f) * tiltDepth;
        const float lo = std::max (std::min (tiltLowHz, tiltHighHz), 20.0f);
        const float hi = std::max (std::max (tiltLowHz, tiltHighHz), 1.01f * lo);
        const float hz = std::clamp (lo * std::pow (hi / lo, uniform()), 20.0f, 0.45f * static_cast<float> (fs));
        v.tiltCoefficient = 1.0f - std::exp (-2.0f * pi * hz / static_cast<float> (fs));
        v.tiltNormaliser = 1.0f / (1.0f + std::max (-v.tiltAmount, 0.0f));
    }
}

GrainVoice& GrainEngine::takeVoice() noexcept
{
    auto& v = banks[static_cast<size_t> (activeBank)].allocate();
    if (v.active)
        renderVoice (v, activeBank, chunk.offset); // the grain it stops is heard up to here
    return v;
}

void GrainEngine::stopBank (int bank) noexcept
{
    for (auto& v : banks[static_cast<size_t> (bank)].voices)
    {
        if (v.active)
            renderVoice (v, bank, chunk.offset);
        v.active = false;
    }
}

void GrainEngine::renderVoice (GrainVoice& v, int bank, int to) noexcept
{
    // While a loop spawn is replayed the live and frozen arrays are swapped, so bank B's ring is then the live one.
    const bool frozenRing = (bank == 1) != loop.replaying;
    const auto& ring = frozenRing ? frozen.samples : live.samples;
    const int length = static_cast<int> (ring.size());
    const float* data = ring.data();
    float* sumLeft = chunk.left[static_cast<size_t> (bank)].data();
    float* sumRight = chunk.right[static_cast<size_t> (bank)].data();
    float* sumSend = chunk.send[static_cast<size_t> (bank)].data();
    float* sumFeedback = chunk.feedback.data();

    // The voice's state lives in locals for the chunk: the sums are floats too, and stores to them would otherwise
    // force every state back to memory at every sample.
    // One-poles written as s = a s + c x, so that only one multiply-add lies on each state's recurrence.
    const float lowPass = 1.0f - lowCrossover, midPass = 1.0f - highCrossover;
    const float lowKeep = lowCrossover, midKeep = highCrossover;
    const int hold = holdFactor;
    const float leftGain = v.leftGain, rightGain = v.rightGain;
    const float sendGain = (leftGain + rightGain) * 0.5f * v.sendFactor;
    const float feedbackGain = bank == 0 ? (leftGain + rightGain) * 0.5f * v.feedbackFactor : 0.0f;
    const int layer = v.layer, family = v.family, attack = v.attack, grainLength = v.length;
    const float tiltAmount = v.tiltAmount, tiltCoefficient = v.tiltCoefficient, tiltNormaliser = v.tiltNormaliser;
    const float tiltKeep = 1.0f - tiltCoefficient;
    const float expSteepness = v.expSteepness, inverseDecayRange = v.inverseDecayRange;
    const float decayMultiplier = v.decayMultiplier, voicePunch = v.punch, inverseRest = v.inverseRest;
    const float holdFraction = v.holdFraction, windowK = v.windowParameter;
    const float inverseRelease = 1.0f / std::max (1.0f - holdFraction, 1.0e-6f);
    const float inverseWindowLength = grainLength > 1 ? 1.0f / static_cast<float> (grainLength - 1) : 0.0f;
    const float attackPhaseStep = pi / static_cast<float> (attack);
    float lowState = v.lowState, midState = v.midState, tiltState = v.tiltState;
    float heldValue = v.heldValue, decayGain = v.decayGain;
    int holdCounter = v.holdCounter, age = v.age;
    double position = v.position;
    const double step = v.rate;

    int k = v.renderFrom;
    bool ended = false;
    for (; k < to && ! ended; ++k)
    {
        const int i = static_cast<int> (position);
        const float t = static_cast<float> (position - i);
        const int before = i > 0 ? i - 1 : length - 1;
        const int next = i + 1 < length ? i + 1 : i + 1 - length;
        const int after = next + 1 < length ? next + 1 : next + 1 - length;
        float y = catmullRom (data[before], data[i], data[next], data[after], t);

        if (hold >= 2)
        {
            if (holdCounter <= 0)
            {
                heldValue = y;
                holdCounter = hold;
            }
            --holdCounter;
            y = heldValue;
        }
        if (layer != 3)
        {
            lowState = lowKeep * lowState + lowPass * y;
            if (layer == 0)
                y = lowState;
            else
            {
                const float residual = y - lowState;
                midState = midKeep * midState + midPass * residual;
                y = layer == 1 ? midState : residual - midState;
            }
        }
        if (tiltAmount != 0.0f)
        {
            tiltState = tiltKeep * tiltState + tiltCoefficient * y;
            y = (y + (tiltState - y) * tiltAmount) * tiltNormaliser;
        }

        // The envelope (voiceEnvelope, with the voice's state in locals).
        float envelope = 0.0f;
        const float rise = age < attack ? 0.5f - 0.5f * std::cos (attackPhaseStep * static_cast<float> (age)) : 1.0f;
        if (family == 0)
        {
            if (age < attack)
                envelope = rise;
            else
            {
                envelope = (decayGain - expSteepness) * inverseDecayRange;
                decayGain *= decayMultiplier;
                if (voicePunch > 0.0f)
                {
                    const float u = std::clamp (static_cast<float> (age - attack) * inverseRest, 0.0f, 1.0f);
                    const float lin = u < holdFraction ? 1.0f : (1.0f - u) * inverseRelease;
                    envelope += (lin - envelope) * voicePunch;
                }
                envelope = std::max (envelope, 0.0f);
            }
        }
        else
        {
            const float u = std::clamp (static_cast<float> (age) * inverseWindowLength, 0.0f, 1.0f);
            envelope = windowValue (family, windowK, u);
            if (family == 3)
                envelope *= rise;
        }

        y *= envelope;
        sumLeft[k] += y * leftGain;
        sumRight[k] += y * rightGain;
        sumSend[k] += y * sendGain;
        sumFeedback[k] += y * feedbackGain;

        position += step;
        if (position >= length)
            position -= length;
        else if (position < 0.0)
            position += length;
        if (! (position >= 0.0 && position < length))
            position = 0.0;
        ended = ++age >= grainLength;
    }
    v.position = position;
    v.lowState = lowState;
    v.midState = midState;
    v.tiltState = tiltState;
    v.heldValue = heldValue;
    v.decayGain = decayGain;
    v.holdCounter = holdCounter;
    v.age = age;
    v.renderFrom = k;
    if (ended)
        v.active = false;
}
} // namespace qel::mirrel
