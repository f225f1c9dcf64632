/*
 * Turns a stream of samples into a held pitch class: the input is low-passed and thinned out into
 * a ring, and once per hop the newest part of the ring is analysed with YIN. prepare() has to run
 * before push(), as it sizes the window, the hop and the scratch buffers. beginSegment() leaves
 * the ring's contents alone and restarts the sample count, which limits the next analyses to what
 * came after the onset.
 */
#include "plugins/kestrune-mirrel/grains/PitchTracker.h"

#include "shared/engines/analysis/YinPitchDetector.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::mirrel
{
namespace
{
    constexpr double analysisRateHz = 11025.0;
    constexpr double lowPassTopHz = 1800.0;
    constexpr float lowestHz = 40.0f, highestHz = 1400.0f;
    constexpr float largestAperiodicity = 0.35f;
    // -55 dB as an RMS amplitude, about 0.0018.
    const float levelGate = std::pow (10.0f, -2.75f);
} // namespace

void PitchTracker::prepare (double sampleRate)
{
    const double fs = fx::usableSampleRate (sampleRate);
    // At 48000 Hz the ratio is 4.35, so one sample in 4 is kept and the decimated rate is 12000
    // Hz; the hop is then 240 samples and maximumAge 6000.
    decimation = std::max (1, static_cast<int> (std::lround (fs / analysisRateHz)));
    decimatedRate = fs / decimation;
    fx::setCoefficients (lowPass, fx::butterworthLowpass4 (std::min (0.45 * decimatedRate, lowPassTopHz), fs));

    maximumAge = static_cast<int> (0.5 * decimatedRate);
    hop = std::max (1, static_cast<int> (0.02 * decimatedRate));
    // YIN needs two periods of the lowest pitch, 40 Hz. At 12000 Hz that is 602 samples, just
    // above the 600 of the 50 ms minimum.
    const int shortestPeriods = 2 * static_cast<int> (std::ceil (decimatedRate / 40.0)) + 2;
    minimumWindow = std::min (std::max (shortestPeriods, static_cast<int> (0.05 * decimatedRate)), ringLength);

    scratchA.assign (static_cast<size_t> (2 * std::ceil (decimatedRate / 40.0) + 8), 0.0f);
    scratchB.assign (ringLength, 0.0f);
    reset();
}

void PitchTracker::reset() noexcept
{
    lowPass.reset();
    ring.fill (0.0f);
    writeIndex = fill = 0;
    decimationCounter = hopCounter = 0;
    age = maximumAge;
    current = candidate = -1;
    fresh = false;
    sinceSegment = 0;
    segmentFirstClass = -1;
}

void PitchTracker::beginSegment() noexcept
{
    fresh = true;
    sinceSegment = 0;
    segmentFirstClass = -1;
    current = candidate = -1;
}

int PitchTracker::push (float x) noexcept
{
    float y = lowPass.process (std::isfinite (x) ? x : 0.0f);
    // A recursive filter would carry a non-finite state on into every later output.
    if (! lowPass.isFinite())
    {
        lowPass.reset();
        y = 0.0f;
    }
    if (++decimationCounter < decimation)
        return current;
    decimationCounter = 0;

    ring[static_cast<size_t> (writeIndex)] = y;
    writeIndex = (writeIndex + 1) % ringLength;
    fill = std::min (fill + 1, ringLength);
    age = std::min (age + 1, maximumAge);

    if (fresh)
    {
        ++sinceSegment;
        if (sinceSegment < minimumWindow)
            return current;
        if (sinceSegment == minimumWindow)
            hopCounter = hop - 1; // the first analysis of a segment runs as soon as it has a window
        if (sinceSegment > maximumAge)
            fresh = false;
    }

    if (++hopCounter < hop)
        return current;
    hopCounter = 0;

    // In a fresh segment, older ring samples still hold the sound before the onset.
    const int count = fresh ? std::min (sinceSegment, fill) : fill;
    if (count < minimumWindow)
        return current;

    const int found = detect (count);
    // With 0 held, a first 7 only becomes the candidate; a second 7 replaces the 0, while another
    // 0 drops the candidate. With nothing held, the class is taken at once.
    if (found >= 0)
    {
        age = 0;
        if (fresh)
        {
            fresh = false;
            current = segmentFirstClass = found;
        }
        else if (found != current && current >= 0 && found != candidate)
            candidate = found;
        else
        {
            current = found;
            candidate = -1;
        }
    }
    else if (age >= maximumAge)
        current = candidate = -1;
    return current;
}

int PitchTracker::detect (int count) noexcept
{
    count = std::clamp (count, 1, ringLength);
    for (int i = 0; i < count; ++i)
        analysis[static_cast<size_t> (i)] =
            ring[static_cast<size_t> ((writeIndex - count + i + ringLength) % ringLength)];

    const auto result =
        fx::YinPitchDetector::detect (analysis.data(), count, decimatedRate, scratchA, scratchB, lowestHz, highestHz);
    // The negated comparison also rejects a frequency that is not a number.
    if (! (result.frequency > 0.0f) || ! std::isfinite (result.frequency) ||
        result.aperiodicity > largestAperiodicity || result.rms < levelGate)
        return -1;
    // 440 Hz is note 69, and 69 % 12 gives 9, an A.
    const long note = std::lround (12.0 * std::log2 (result.frequency / 440.0) + 69.0);
    return static_cast<int> (((note % 12) + 12) % 12);
}
} // namespace qel::mirrel
