#include "plugins/kestrune-mirrel/limiter/LookaheadLimiter.h"

#include "shared/engines/dsp/Guards.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qel::mirrel
{
void LookaheadLimiter::MovingAverage::resize (int length)
{
    values.assign (static_cast<size_t> (std::max (length, 1)), 1.0f);
    refill();
}

void LookaheadLimiter::MovingAverage::refill() noexcept
{
    std::fill (values.begin(), values.end(), 1.0f);
    sum = static_cast<double> (values.size());
    index = 0;
}

float LookaheadLimiter::MovingAverage::process (float x) noexcept
{
    auto& oldest = values[static_cast<size_t> (index)];
    sum += static_cast<double> (x) - static_cast<double> (oldest);
    oldest = x;
    if (++index >= static_cast<int> (values.size()))
    {
        index = 0;
        sum = std::accumulate (values.begin(), values.end(), 0.0);
    }
    return static_cast<float> (sum / static_cast<double> (values.size()));
}

void LookaheadLimiter::MinimumQueue::resize (int window)
{
    values.assign (static_cast<size_t> (window), 1.0f);
    times.assign (static_cast<size_t> (window), 0);
    clear();
}

float LookaheadLimiter::MinimumQueue::push (float g, std::int64_t time) noexcept
{
    const int window = static_cast<int> (values.size());
    // head and size both lie within the window, so a ring index wraps at most once.
    const auto wrapped = [window] (int i) { return i >= window ? i - window : i; };

    // Entries that have left the window go first: with a full ring the push would otherwise overwrite the front.
    while (size > 0 && times[static_cast<size_t> (head)] <= time - window)
    {
        head = wrapped (head + 1);
        --size;
    }
    while (size > 0 && g <= values[static_cast<size_t> (wrapped (head + size - 1))])
        --size;

    const auto back = static_cast<size_t> (wrapped (head + size));
    values[back] = g;
    times[back] = time;
    ++size;
    return values[static_cast<size_t> (head)];
}

void LookaheadLimiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    lookahead = std::max (static_cast<int> (std::lround (lookaheadMs * 0.001 * sampleRate)), 2);
    const int holdSamples = static_cast<int> (std::lround (holdMs * 0.001 * sampleRate));
    const int window = std::max (holdSamples, 0) + 1 + lookahead;

    // The two averages span lookahead + 2 samples, so the cascade settles on a new minimum after lookahead + 1.
    average1.resize (lookahead / 2 + 1);
    average2.resize (lookahead - lookahead / 2 + 1);
    delayLeft.assign (static_cast<size_t> (lookahead), 0.0f);
    delayRight.assign (static_cast<size_t> (lookahead), 0.0f);
    queue.resize (window);

    releaseCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (releaseMs * 0.001 * sampleRate)));
    if (! std::isfinite (releaseCoefficient))
        releaseCoefficient = 1.0f;
    rampStep = static_cast<float> (1.0 / std::max (0.02 * sampleRate, 1.0));
    reset();
}

void LookaheadLimiter::reset() noexcept
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    delayIndex = 0;
    average1.refill();
    average2.refill();
    queue.clear();
    sampleCounter = 0;
    gain = 1.0f;
    ramp = enabled ? 1.0f : 0.0f;
}

bool LookaheadLimiter::MovingAverage::isAtOne() const noexcept
{
    return sum == static_cast<double> (values.size()) &&
           std::all_of (values.begin(), values.end(), [] (float v) { return v == 1.0f; });
}

void LookaheadLimiter::MovingAverage::skipOnes (int n) noexcept
{
    // Each 1 takes the place of a 1: the sum stays, and so does its recomputation at the wrap.
    index = static_cast<int> ((static_cast<std::int64_t> (index) + n) % static_cast<std::int64_t> (values.size()));
}

bool LookaheadLimiter::passUntouched (float* left, float* right, int numSamples) noexcept
{
    // At rest (no reduction held, smoothed or released, fully on) and with no peak above the ceiling in the block,
    // every sample's gain works out to exactly 1 and the state stays at rest: the block is only delayed, and the
    // hold window and the averages move on as they would.
    if (! enabled || ramp < 1.0f || gain != 1.0f || queue.size < 1 ||
        queue.values[static_cast<size_t> (queue.head)] != 1.0f || ! average1.isAtOne() || ! average2.isAtOne())
        return false;
    for (int i = 0; i < numSamples; ++i)
        if (std::max (std::abs (fx::finiteOrZero (left[i])), std::abs (fx::finiteOrZero (right[i]))) > ceiling)
            return false;

    int delayAt = delayIndex;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = fx::finiteOrZero (left[i]), y = fx::finiteOrZero (right[i]);
        const auto at = static_cast<size_t> (delayAt);
        left[i] = delayLeft[at];
        right[i] = delayRight[at];
        delayLeft[at] = x;
        delayRight[at] = y;
        if (++delayAt >= lookahead)
            delayAt = 0;
        queue.push (1.0f, sampleCounter + i);
    }
    average1.skipOnes (numSamples);
    average2.skipOnes (numSamples);
    delayIndex = delayAt;
    sampleCounter += numSamples;
    return true;
}

void LookaheadLimiter::process (float* left, float* right, int numSamples) noexcept
{
    if (delayLeft.empty() || left == nullptr)
        return;
    if (right == nullptr)
        right = left;
    if (passUntouched (left, right, numSamples))
        return;

    // The running values live in locals over the loop: the output may be any float, so the compiler would otherwise
    // reload them after every write.
    float smoothedGain = gain, fade = ramp;
    int delayAt = delayIndex;
    std::int64_t now = sampleCounter;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = fx::finiteOrZero (left[i]), y = fx::finiteOrZero (right[i]);
        const float peak = std::max (std::abs (x), std::abs (y));
        const float target = peak > ceiling ? ceiling / peak : 1.0f;

        const float smallest = queue.push (target, now);
        const float smoothed = average2.process (average1.process (smallest));
        smoothedGain =
            smoothedGain > smoothed ? smoothed : smoothedGain + (smoothed - smoothedGain) * releaseCoefficient;

        const auto at = static_cast<size_t> (delayAt);
        const float delayedLeft = delayLeft[at], delayedRight = delayRight[at];
        delayLeft[at] = x;
        delayRight[at] = y;
        if (++delayAt >= lookahead)
            delayAt = 0;

        if (enabled)
            fade = std::min (fade + rampStep, 1.0f);
        else
            fade = std::max (fade - rampStep, 0.0f);
        const float applied = fade >= 1.0f ? smoothedGain : 1.0f + (smoothedGain - 1.0f) * fade;

        left[i] = applied * delayedLeft;
        right[i] = applied * delayedRight;
        // The gain is ceiling / peak rounded to a float, so its product can pass the ceiling by a rounding step.
        if (fade >= 1.0f)
        {
            left[i] = std::clamp (left[i], -ceiling, ceiling);
            right[i] = std::clamp (right[i], -ceiling, ceiling);
        }
        ++now;
    }
    gain = smoothedGain;
    ramp = fade;
    delayIndex = delayAt;
    sampleCounter = now;
}
} // namespace qel::mirrel
