#include "processor/InputMeter.h"

#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::talvik
{
namespace
{
    constexpr double attackSeconds = 0.005;
    constexpr double releaseSeconds = 0.3;
    constexpr double peakDecaySeconds = 0.15;
    constexpr double holdOffSeconds = 0.07;
    constexpr float floorDb = -60.0f;
    constexpr float emptyDb = -40.0f; // the UI level runs from here to 0 dB
    constexpr float onsetThreshold = 0.005f;
    constexpr float onsetRise = 1.5f; // a new peak this much above the decaying one is a new strike
} // namespace

void InputMeter::prepare (double newSampleRate) noexcept
{
    sampleRate = fx::usableSampleRate (newSampleRate);
    envelope = 0.0f;
    decayingPeak = 0.0f;
    holdOff = 0;
    level.store (0.0f, std::memory_order_relaxed);
}

void InputMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples < 1 || left == nullptr)
        return;
    if (right == nullptr)
        right = left;

    float p = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        // A sample that is not finite counts as silence, so it cannot leave the meter stuck.
        const float l = std::abs (left[i]), r = std::abs (right[i]);
        p = std::max ({p, std::isfinite (l) ? l : 0.0f, std::isfinite (r) ? r : 0.0f});
    }

    const double t = numSamples / sampleRate;
    const float a = float (std::exp (-t / (p > envelope ? attackSeconds : releaseSeconds)));
    envelope = (1.0f - a) * p + a * envelope;

    const float db = envelope > 0.0f ? std::max (20.0f * std::log10 (envelope), floorDb) : floorDb;
    level.store (std::clamp ((db - emptyDb) / -emptyDb, 0.0f, 1.0f), std::memory_order_relaxed);

    holdOff = std::max (0, holdOff - numSamples);
    if (holdOff == 0 && p > onsetThreshold && (decayingPeak < onsetThreshold || p > onsetRise * decayingPeak))
    {
        strikeCount.fetch_add (1, std::memory_order_relaxed);
        holdOff = int (holdOffSeconds * sampleRate);
    }

    decayingPeak = p > decayingPeak ? p : decayingPeak * float (std::exp (-t / peakDecaySeconds));
}
} // namespace qel::talvik
