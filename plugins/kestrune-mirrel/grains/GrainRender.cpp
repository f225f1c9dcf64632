#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/LaneMaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Rendering a grain voice over a chunk in three passes: its samples (interpolation, sample hold, band layer and tilt,
// whose one-poles run sample by sample), its window, and then both into the chunk's four sums, four samples at a time.

namespace qel::mirrel
{
namespace
{
    constexpr float pi = std::numbers::pi_v<float>;

    float catmullRom (float a, float b, float c, float d, float t) noexcept
    {
        return b + 0.5f * t * (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
    }

    /** Whole groups of four samples in count. */
    int lanesIn (int count) noexcept
    {
        return count - count % fx::FloatLanes::size;
    }
} // namespace

void GrainEngine::renderVoice (GrainVoice& v, int bank, int to) noexcept
{
    const int from = v.renderFrom;
    const int count = std::clamp (std::min (to - from, v.length - v.age), 0, chunkLength);
    if (count > 0)
    {
        std::array<float, chunkLength> samples, window;
        readVoice (v, bank, count, samples.data());
        windowVoice (v, count, window.data());
        mixVoice (v, bank, from, count, samples.data(), window.data());
    }
    v.age += count;
    v.renderFrom = from + count;
    if (v.age >= v.length)
        v.active = false;
}

void GrainEngine::readVoice (GrainVoice& v, int bank, int count, float* out) const noexcept
{
    // While a loop spawn is replayed the live and frozen arrays are swapped, so bank B's ring is then the live one.
    const bool frozenRing = (bank == 1) != loop.replaying;
    const auto& ring = frozenRing ? frozen.samples : live.samples;
    const int length = static_cast<int> (ring.size());
    const float* data = ring.data();
    double position = v.position;
    const double step = v.rate;

    // Away from the ring's ends (a margin of a sample beyond the rounding of the sum) no read wraps: the same reads
    // without the checks.
    const double end = position + step * count;
    if (std::min (position, end) >= 2.0 && std::max (position, end) < length - 4.0)
    {
        for (int j = 0; j < count; ++j)
        {
            const int i = static_cast<int> (position);
            const float t = static_cast<float> (position - i);
            out[j] = catmullRom (data[i - 1], data[i], data[i + 1], data[i + 2], t);
            position += step;
        }
    }
    else
    {
        for (int j = 0; j < count; ++j)
        {
            const int i = static_cast<int> (position);
            const float t = static_cast<float> (position - i);
            const int before = i > 0 ? i - 1 : length - 1;
            const int next = i + 1 < length ? i + 1 : i + 1 - length;
            const int after = next + 1 < length ? next + 1 : next + 1 - length;
            out[j] = catmullRom (data[before], data[i], data[next], data[after], t);

            position += step;
            if (position >= length)
                position -= length;
            else if (position < 0.0)
                position += length;
            if (! (position >= 0.0 && position < length))
                position = 0.0;
        }
    }
    v.position = position;
    colourVoice (v, count, out);
}

void GrainEngine::colourVoice (GrainVoice& v, int count, float* y) const noexcept
{
    // Each stage over the whole run in turn: each is causal, so the order of the loops does not change a value.
    // One-poles written as s = a s + c x, so that only one multiply-add lies on each state's recurrence.
    if (const int hold = holdFactor; hold >= 2)
    {
        float heldValue = v.heldValue;
        int holdCounter = v.holdCounter;
        for (int j = 0; j < count; ++j)
        {
            if (holdCounter <= 0)
            {
                heldValue = y[j];
                holdCounter = hold;
            }
            --holdCounter;
            y[j] = heldValue;
        }
        v.heldValue = heldValue;
        v.holdCounter = holdCounter;
    }
    if (const int layer = v.layer; layer != 3)
    {
        const float lowPass = 1.0f - lowCrossover, midPass = 1.0f - highCrossover;
        const float lowKeep = lowCrossover, midKeep = highCrossover;
        float lowState = v.lowState, midState = v.midState;
        for (int j = 0; j < count; ++j)
        {
            lowState = lowKeep * lowState + lowPass * y[j];
            if (layer == 0)
                y[j] = lowState;
            else
            {
                const float residual = y[j] - lowState;
                midState = midKeep * midState + midPass * residual;
                y[j] = layer == 1 ? midState : residual - midState;
            }
        }
        v.lowState = lowState;
        v.midState = midState;
    }
    if (const float tiltAmount = v.tiltAmount; tiltAmount != 0.0f)
    {
        const float tiltCoefficient = v.tiltCoefficient, tiltNormaliser = v.tiltNormaliser;
        const float tiltKeep = 1.0f - tiltCoefficient;
        float tiltState = v.tiltState;
        for (int j = 0; j < count; ++j)
        {
            tiltState = tiltKeep * tiltState + tiltCoefficient * y[j];
            y[j] = (y[j] + (tiltState - y[j]) * tiltAmount) * tiltNormaliser;
        }
        v.tiltState = tiltState;
    }
}

void GrainEngine::windowVoice (GrainVoice& v, int count, float* out) noexcept
{
    const int family = v.family, attack = v.attack, age = v.age;
    const float attackPhaseStep = pi / static_cast<float> (attack);
    const auto rise = [&] (int a)
    { return a < attack ? 0.5f - 0.5f * std::cos (attackPhaseStep * static_cast<float> (a)) : 1.0f; };

    if (family == 0)
    {
        // The attack's raised cosine, then the exponential decay, bent toward a hold and a line by punch.
        const float expSteepness = v.expSteepness, inverseDecayRange = v.inverseDecayRange;
        const float decayMultiplier = v.decayMultiplier, voicePunch = v.punch, inverseRest = v.inverseRest;
        const float holdFraction = v.holdFraction;
        const float inverseRelease = 1.0f / std::max (1.0f - holdFraction, 1.0e-6f);
        float decayGain = v.decayGain;
        for (int j = 0; j < count; ++j)
        {
            const int a = age + j;
            float envelope = rise (a);
            if (a >= attack)
            {
                envelope = (decayGain - expSteepness) * inverseDecayRange;
                decayGain *= decayMultiplier;
                if (voicePunch > 0.0f)
                {
                    const float u = std::clamp (static_cast<float> (a - attack) * inverseRest, 0.0f, 1.0f);
                    const float lin = u < holdFraction ? 1.0f : (1.0f - u) * inverseRelease;
                    envelope += (lin - envelope) * voicePunch;
                }
                envelope = std::max (envelope, 0.0f);
            }
            out[j] = envelope;
        }
        v.decayGain = decayGain;
        return;
    }

    const float inverseWindowLength = v.length > 1 ? 1.0f / static_cast<float> (v.length - 1) : 0.0f;
    const float k = v.windowParameter;
    const auto where = [&] (int j)
    { return std::clamp (static_cast<float> (age + j) * inverseWindowLength, 0.0f, 1.0f); };
    if (family == 1)
    {
        // The Gaussian, four samples at a time through the lane exponential: (e^(-k (u - 1/2)^2) - floor) / range.
        const float floor = std::exp (-k / 4.0f);
        const float inverseRange = 1.0f / std::max (1.0f - floor, 1.0e-6f);
        const int whole = lanesIn (count + fx::FloatLanes::size - 1); // the arrays have room for the last group
        for (int j = 0; j < whole; ++j)
            out[j] = where (j) - 0.5f;
        const auto exponent = fx::FloatLanes::broadcast (-k * std::numbers::log2e_v<float>);
        for (int j = 0; j < whole; j += fx::FloatLanes::size)
        {
            const auto d = fx::FloatLanes::load (out + j);
            ((fx::lanesExp2 (exponent * (d * d)) - fx::FloatLanes::broadcast (floor)) *
             fx::FloatLanes::broadcast (inverseRange))
                .store (out + j);
        }
        return;
    }
    for (int j = 0; j < count; ++j)
        out[j] = windowValue (family, k, where (j)) * (family == 3 ? rise (age + j) : 1.0f);
}

void GrainEngine::mixVoice (const GrainVoice& v, int bank, int from, int count, const float* samples,
                            const float* window) noexcept
{
    float* sumLeft = chunk.left[static_cast<size_t> (bank)].data() + from;
    float* sumRight = chunk.right[static_cast<size_t> (bank)].data() + from;
    float* sumSend = chunk.send[static_cast<size_t> (bank)].data() + from;
    float* sumFeedback = chunk.feedback.data() + from;
    const float leftGain = v.leftGain, rightGain = v.rightGain;
    const float sendGain = (leftGain + rightGain) * 0.5f * v.sendFactor;
    const float feedbackGain = bank == 0 ? (leftGain + rightGain) * 0.5f * v.feedbackFactor : 0.0f;

    using fx::FloatLanes;
    const auto add = [] (float* sum, FloatLanes y, float gain)
    { (FloatLanes::load (sum) + y * FloatLanes::broadcast (gain)).store (sum); };
    const int whole = lanesIn (count);
    for (int j = 0; j < whole; j += FloatLanes::size)
    {
        const auto y = FloatLanes::load (samples + j) * FloatLanes::load (window + j);
        add (sumLeft + j, y, leftGain);
        add (sumRight + j, y, rightGain);
        add (sumSend + j, y, sendGain);
        add (sumFeedback + j, y, feedbackGain);
    }
    for (int j = whole; j < count; ++j)
    {
        const float y = samples[j] * window[j];
        sumLeft[j] += y * leftGain;
        sumRight[j] += y * rightGain;
        sumSend[j] += y * sendGain;
        sumFeedback[j] += y * feedbackGain;
    }
}
} // namespace qel::mirrel
