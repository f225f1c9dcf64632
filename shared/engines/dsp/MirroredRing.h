#pragma once

#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/RingReadPosition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qel::fx
{
/** A circular sample buffer for taps that sweep, such as a chorus's voices: the same four-point Catmull-Rom read as
    DelayRing, value for value, but the ring keeps its last sample once more before its start and its first two once
    more after its end, so that the four points of a read lie side by side without wrapping; and four taps can be
    read at once, their interpolation running side by side. */
class MirroredRing
{
public:
    static constexpr std::size_t lanes = FloatLanes::size;

    /** Allocates: call from prepare. Zero-filled, write position 0; at least 6 samples. */
    void resize (int newLength)
    {
        length = newLength > 6 ? newLength : 6;
        buffer.assign (static_cast<std::size_t> (length + 3), 0.0f);
        writePosition = 0;
        ringLength = FloatLanes::broadcast (static_cast<float> (length));
        longestDelay = FloatLanes::broadcast (static_cast<float> (length - 3));
        lastIndex = FloatLanes::broadcast (static_cast<float> (length - 1));
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePosition = 0;
    }

    [[nodiscard]] bool isEmpty() const noexcept { return buffer.empty(); }
    [[nodiscard]] int getLength() const noexcept { return length; }

    /** Sample k of the ring lives at k + 1; the copies at 0 (sample length - 1), length + 1 and length + 2. */
    void write (float x) noexcept
    {
        buffer[static_cast<std::size_t> (writePosition + 1)] = x;
        if (writePosition == length - 1)
            buffer[0] = x;
        else if (writePosition < 2)
            buffer[static_cast<std::size_t> (length + 1 + writePosition)] = x;
    }

    void advance() noexcept
    {
        if (++writePosition >= length)
            writePosition = 0;
    }

    /** write and advance for each of n samples in turn. */
    void writeRun (const float* x, int n) noexcept
    {
        while (n > 0)
        {
            const int len = std::min (n, length - writePosition);
            std::copy (x, x + len, buffer.begin() + writePosition + 1);
            if (writePosition + len == length)
                buffer[0] = x[len - 1];
            for (int k = writePosition; k < 2 && k < writePosition + len; ++k)
                buffer[static_cast<std::size_t> (length + 1 + k)] = x[k - writePosition];
            x += len;
            n -= len;
            writePosition += len;
            if (writePosition >= length)
                writePosition = 0;
        }
    }

    /** The sample written delay samples ago, as DelayRing::readCubic: delay limited to 2..length - 3, and one that is
        not finite read as 2. */
    [[nodiscard]] float readCubic (float delay) const noexcept
    {
        // With the copy of the last sample before the start, x0's ring index is the buffer index of xm1.
        const auto [first, t] = ringReadPosition (delay, writePosition, length);
        const float* x = buffer.data() + first;
        return interpolate (x[0], x[1], x[2], x[3], t);
    }

    /** readCubic at four delays, one in each lane. */
    [[nodiscard]] FloatLanes readCubic (FloatLanes delays) const noexcept
    {
        return readFour (buffer.data(), FloatLanes::broadcast (static_cast<float> (writePosition)), ringLength,
                         longestDelay, lastIndex, delays);
    }

    /** readCubic at each of n delays (n a whole number of lanes) into out, which may be the delays themselves. The
        figures the reads share are taken into locals once: read by read they would be fetched again after every
        store. */
    void readCubicRun (const float* delays, float* out, int n) const noexcept
    {
        const float* data = buffer.data();
        const auto written = FloatLanes::broadcast (static_cast<float> (writePosition));
        const FloatLanes wrap = ringLength, longest = longestDelay, last = lastIndex;
        for (int j = 0; j < n; j += lanes)
            readFour (data, written, wrap, longest, last, FloatLanes::load (delays + j)).store (out + j);
    }

private:
    [[nodiscard]] static FloatLanes readFour (const float* data, FloatLanes written, FloatLanes wrap,
                                              FloatLanes longest, FloatLanes last, FloatLanes delays) noexcept
    {
        const auto c = [] (float k) { return FloatLanes::broadcast (k); };

        // A delay that is not finite (not below infinity) becomes 0 and so reads at 2, the shortest delay.
        const FloatLanes finite = whereBelow (delays, c (std::numeric_limits<float>::infinity()), delays, c (0.0f));
        const FloatLanes delay = min (max (finite, c (2.0f)), longest);
        // At least 2 samples back, the position lies below the length, so it wraps only from below 0; elsewhere
        // adding 0 leaves it as it is (it is never -0: a whole write position less a delay of 2 or more).
        const FloatLanes p0 = written - delay;
        const FloatLanes p = p0 + whereBelow (p0, c (0.0f), wrap, c (0.0f));
        const FloatLanes whole = min (IntLanes::truncated (p).toFloat(), last);
        const FloatLanes t = p - whole;

        std::array<std::int32_t, lanes> first{};
        IntLanes::truncated (whole).store (first.data());
        FloatLanes xm1 = FloatLanes::load (data + first[0]), x0 = FloatLanes::load (data + first[1]),
                   x1 = FloatLanes::load (data + first[2]), x2 = FloatLanes::load (data + first[3]);
        transpose (xm1, x0, x1, x2); // from the four points of each read to each point of the four reads

        const FloatLanes a1 = c (0.5f) * (x1 - xm1);
        const FloatLanes a2 = xm1 - c (2.5f) * x0 + c (2.0f) * x1 - c (0.5f) * x2;
        const FloatLanes a3 = c (1.5f) * (x0 - x1) + c (0.5f) * (x2 - xm1);
        return ((a3 * t + a2) * t + a1) * t + x0;
    }

    [[nodiscard]] static float interpolate (float xm1, float x0, float x1, float x2, float t) noexcept
    {
        const float a1 = 0.5f * (x1 - xm1);
        const float a2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float a3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
        return ((a3 * t + a2) * t + a1) * t + x0;
    }

    std::vector<float> buffer;
    int writePosition = 0;
    int length = 6;
    // The length's figures in every lane, for the four reads together: kept here, a read in a loop need not convert
    // them again.
    FloatLanes ringLength = FloatLanes::broadcast (6.0f), longestDelay = FloatLanes::broadcast (3.0f),
               lastIndex = FloatLanes::broadcast (5.0f);
};
} // namespace qel::fx
