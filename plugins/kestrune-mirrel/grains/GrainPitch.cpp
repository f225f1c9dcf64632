/*
 * Turns a scale and root into tables of upward shifts per pitch class, moves a grain's pitch by
 * them, and derives a gain that evens out the expected power of the pitch mix. setScale fills the
 * tables, then refreshes that gain, which averages over them. For a grain, the class of the
 * recorded audio at its read position picks the row, a random number picks the entry, and
 * keepPitchInSegment shortens the grain or drops the move where the recording changes class.
 */
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

// Pitch layers, scale moves and the loudness normalisation of the pitch mix.

namespace qel::mirrel
{
namespace
{
    struct Scale
    {
        // Shorter scales leave the tail zero-filled, so only the first count entries may be read
        // as notes.
        std::array<int, 12> intervals;
        int count;
    };
    constexpr std::array<Scale, 5> scales{{
        {{0, 2, 4, 5, 7, 9, 11}, 7},                  // Major
        {{0, 2, 3, 5, 7, 8, 10}, 7},                  // Minor
        {{0, 2, 4, 7, 9}, 5},                         // Pentatonic Major
        {{0, 3, 5, 7, 10}, 5},                        // Pentatonic Minor
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12}, // Chromatic
    }};
    constexpr int largestShift = 7; // semitones a scale move may add
    constexpr float lowNote = -12.0f;
    constexpr float pitchSlopeDbPerOctave = -3.0f;
    constexpr double vibratoCents = 40.0;
} // namespace

void GrainEngine::setScale (int scale, int root) noexcept
{
    scale = std::clamp (scale, 0, static_cast<int> (scales.size()) - 1);
    // The double modulo keeps negative roots in 0 to 11: -1 becomes 11.
    root = ((root % 12) + 12) % 12;
    if (scale == scaleIndex && root == rootClass)
        return;
    scaleIndex = scale;
    rootClass = root;
    const auto& s = scales[static_cast<size_t> (scale)];
    // With all twelve notes in the scale every class gets the same row, so scaleShift can work
    // without a detected class.
    requiresClass = s.count < 12;
    const auto notes = std::span (s.intervals).first (static_cast<size_t> (s.count));
    for (int c = 0; c < 12; ++c)
    {
        // Keeps the shifts that land on a scale note, stored as 12 + shift. For Major on root 0,
        // class 1 keeps 1, 3, 4 and 6, stored as 13, 15, 16 and 18.
        int count = 0;
        for (int shift = 0; shift <= largestShift; ++shift)
            if (std::find (notes.begin(), notes.end(), ((c - root + shift) % 12 + 12) % 12) != notes.end())
                shiftTables[static_cast<size_t> (c)][static_cast<size_t> (count++)] = static_cast<float> (12 + shift);
        shiftCounts[static_cast<size_t> (c)] = count;
    }
    updatePitchNormalisation();
}

// Returns -1 when there is no class data or the ring is empty; a stored class may be negative too,
// meaning unknown.
int GrainEngine::pitchClassAt (int distance) const noexcept
{
    const int length = live.length();
    if (live.classes.empty() || length == 0)
        return -1;
    const int back = std::clamp (distance - segmentLag, 1, length - 1);
    const int position = ((writeIndex - back) % length + length) % length;
    return live.classes[static_cast<size_t> (position / RecordRing::blockLength)];
}

float GrainEngine::drawPitchMix() noexcept
{
    if (uniform() < pitchMix)
        return uniform();
    // A negative draw makes keepPitchInSegment stay at the base pitch.
    return -1.0f;
}

float GrainEngine::scaleShift (int pitchClass, float r, float p) const noexcept
{
    if (pitchClass < 0)
    {
        if (requiresClass)
            return p;
        pitchClass = 0;
    }
    const int count = shiftCounts[static_cast<size_t> (pitchClass)];
    if (count <= 0)
        return p;
    // The upper bound matters when r reaches 1, which would otherwise index one past the row's
    // last entry.
    const int index = std::min (static_cast<int> (static_cast<float> (count) * r), count - 1);
    // Removes the stored offset of 12, leaving p + shift: entry 15 with p = -12 gives -9.
    return shiftTables[static_cast<size_t> (pitchClass)][static_cast<size_t> (std::max (index, 0))] - (12.0f - p);
}

// Tries the scale move from base pitch p0 and writes p, ratio and length together. If the move is
// dropped, p and ratio fall back to p0 and length stays as it was.
void GrainEngine::keepPitchInSegment (float r, float p0, int distance, bool reversed, float& p, double& ratio,
                                      int& length) const noexcept
{
    const int c = pitchClassAt (distance);
    const float p1 = (r < 0.0f || (c < 0 && requiresClass)) ? p0 : scaleShift (c, r, p0);
    if (p1 == p0)
    {
        if (p != p0)
        {
            p = p0;
            ratio = pitchRatio (p0);
        }
        return;
    }
    const double ratio1 = pitchRatio (p1);
    double limit = distance < 0 ? length : maxGrainLength (length, ratio1, distance, reversed);

    const int ringSize = live.length();
    if (requiresClass && c >= 0)
    {
        // Walk the blocks the grain will read; the first block of another known class ends its reach.
        const double reach = std::ceil (limit * std::abs (ratio1)) + RecordRing::blockLength;
        // Forward reading approaches the write position, so distance shrinks; reversed reading
        // moves into older audio.
        const int step = reversed ? RecordRing::blockLength : -RecordRing::blockLength; // in distance
        int d = reversed ? distance : std::max (1, distance - segmentLag);
        double covered = 0.0;
        while (covered < reach && d > 0 && d < ringSize)
        {
            const int position = ((writeIndex - d) % ringSize + ringSize) % ringSize;
            const int cls = live.classes[static_cast<size_t> (position / RecordRing::blockLength)];
            if (cls >= 0 && cls != c)
                break;
            covered += RecordRing::blockLength;
            d += step;
        }
        // Converts ring samples back to grain samples: 3000 covered at ratio 1.5 allow a grain of
        // 2000.
        limit = std::min (limit, std::min (covered, reach) / std::max (std::abs (ratio1), 1.0e-6));
    }
    if (limit < minGrainLength)
    {
        p = p0;
        ratio = pitchRatio (p0);
        return;
    }
    p = p1;
    ratio = ratio1;
    length = std::min (length, static_cast<int> (limit));
}

double GrainEngine::pitchRatio (float semitones) const noexcept
{
    // Vibrato peaks at 40 cents, 0.4 semitone, when randomMod is 1.
    const double cents =
        randomMod > 0.0f ? std::sin (2.0 * std::numbers::pi * vibratoPhase) * randomMod * vibratoCents : 0.0;
    return std::clamp (std::pow (2.0, (semitones + 0.01 * cents) / 12.0), 0.2, 4.2);
}

// One octave up gives about 0.71, one octave down about 1.41.
float GrainEngine::pitchGain (float octaves) noexcept
{
    return std::clamp (std::pow (10.0f, pitchSlopeDbPerOctave * octaves / 20.0f), 0.25f, 4.0f);
}

void GrainEngine::updatePitchNormalisation() noexcept
{
    const float total = pitchLow + pitchUnison * 0.5f + pitchHigh;
    float wL1 = 0.0f, wL2 = 0.0f, wH1 = 0.0f, wH2 = 0.0f, wU = 1.0f;
    if (total > 0.0f)
    {
        // The first 50 of each layer weighs the one-octave shift, the excess the two-octave shift:
        // pitchLow = 80 splits into 50 and 30 before division by total.
        wL1 = std::min (pitchLow, 50.0f) / total;
        wL2 = std::max (pitchLow - 50.0f, 0.0f) / total;
        wH1 = std::min (pitchHigh, 50.0f) / total;
        wH2 = std::max (pitchHigh - 50.0f, 0.0f) / total;
        wU = pitchUnison * 0.5f / total;
    }
    auto power = [] (float octaves)
    {
        const float g = pitchGain (octaves);
        return g * g;
    };
    // Mean power over the twelve classes, weighted equally. Entries already hold an octave, so
    // base -1 means moves from unison and base 0 moves from an octave up.
    auto movedPower = [&] (float base)
    {
        float sum = 0.0f;
        for (int c = 0; c < 12; ++c)
        {
            const int count = shiftCounts[static_cast<size_t> (c)];
            if (count == 0)
            {
                sum += power (base + 1.0f);
                continue;
            }
            float classSum = 0.0f;
            for (int k = 0; k < count; ++k)
                classSum += power (shiftTables[static_cast<size_t> (c)][static_cast<size_t> (k)] / 12.0f + base);
            sum += classSum / static_cast<float> (count);
        }
        return sum / 12.0f;
    };
    const float mix = pitchMix;
    const float unison = wU > 0.0f && mix > 0.0f ? mix * movedPower (-1.0f) + (1.0f - mix) : 1.0f;
    const float expected = wU * unison + wL1 * power (lowNote / 12.0f) +
                           wH1 * (mix * movedPower (0.0f) + (1.0f - mix) * power (1.0f)) + wL2 * power (-2.0f) +
                           wH2 * power (2.0f);
    // Power goes as gain squared, hence the root; the floor caps the result at 1000.
    pitchNormalisation = 1.0f / std::sqrt (std::max (expected, 1.0e-6f));
}
} // namespace qel::mirrel
