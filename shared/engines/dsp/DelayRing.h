#pragma once

#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/RingReadPosition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace qel::fx
{
/** A circular sample buffer with a four-point (Catmull-Rom) cubic read. One per channel.

    The active length may be shorter than the buffer, so that an owner can keep room to grow into;
    reads and the write position wrap at the active length. */
class DelayRing
{
public:
    /** Allocates: call from prepare. Zero-filled, write position 0. */
    void resize (int newLength)
    {
        buffer.assign (static_cast<size_t> (newLength > 0 ? newLength : 0), 0.0f);
        length = static_cast<int> (buffer.size());
        writePosition = 0;
    }

    /** Shortens or restores the active length within the buffer; clamped to 6..buffer size. */
    void setActiveLength (int newLength) noexcept
    {
        const int size = static_cast<int> (buffer.size());
        length = newLength < 6 ? (size < 6 ? size : 6) : (newLength > size ? size : newLength);
        if (writePosition >= length)
            writePosition = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePosition = 0;
    }

    void write (float x) noexcept { buffer[static_cast<size_t> (writePosition)] = x; }

    void advance() noexcept
    {
        if (++writePosition >= length)
            writePosition = 0;
    }

    /** The sample written delay samples ago (0 = at the write position); delay clamped to 2..length - 3. */
    [[nodiscard]] float readCubic (float delay) const noexcept
    {
        const auto [i, t] = ringReadPosition (delay, writePosition, length);

        const float xm1 = at (i == 0 ? length - 1 : i - 1);
        const float x0 = at (i);
        const float x1 = at (wrap (i + 1));
        const float x2 = at (wrap (i + 2));

        const float a1 = 0.5f * (x1 - xm1);
        const float a2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float a3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
        return ((a3 * t + a2) * t + a1) * t + x0;
    }

    /** write and advance for each of n samples in turn. */
    void writeRun (const float* x, int n) noexcept
    {
        while (n > 0 && length > 0)
        {
            const int len = std::min (n, length - writePosition);
            std::copy (x, x + len, buffer.begin() + writePosition);
            x += len;
            n -= len;
            writePosition += len;
            if (writePosition >= length)
                writePosition = 0;
        }
    }

    /** readCubic at n delays, one per output sample, value for value: out[i] = readCubic (delays[i]). out may be
        delays. Four reads go side by side wherever their points lie within the buffer without wrapping. */
    void readCubicRun (const float* delays, float* out, int n) const noexcept
    {
        const auto c = [] (float k) { return FloatLanes::broadcast (k); };
        const auto ringLength = c (static_cast<float> (length));
        const auto lowest = c (2.0f), highest = c (static_cast<float> (length - 3));
        const auto write = c (static_cast<float> (writePosition));

        int i = 0;
        for (; length >= 8 && i + FloatLanes::size <= n; i += FloatLanes::size)
        {
            // The steps of readCubic in the same order: a delay that is not finite reads at 2, then the clamp and
            // the wrap of the position.
            const FloatLanes given = FloatLanes::load (delays + i);
            FloatLanes delay = whereBelow (abs (given), c (std::numeric_limits<float>::infinity()), given, lowest);
            delay = min (max (delay, lowest), highest);
            const FloatLanes p0 = write - delay;
            const FloatLanes p1 = whereBelow (p0, c (0.0f), p0 + ringLength, p0);
            const FloatLanes p = whereBelow (p0, ringLength, p1, p0 - ringLength);
            const FloatLanes whole = min (IntLanes::truncated (p).toFloat(), c (static_cast<float> (length - 1)));

            std::array<std::int32_t, FloatLanes::size> first{};
            IntLanes::truncated (whole).store (first.data());
            const bool wraps =
                std::any_of (first.begin(), first.end(), [this] (std::int32_t k) { return k < 1 || k > length - 3; });
            if (wraps)
            {
                for (int k = i; k < i + FloatLanes::size; ++k)
                    out[k] = readCubic (delays[k]);
                continue;
            }

            const auto from = [this] (std::int32_t k) { return FloatLanes::load (buffer.data() + k - 1); };
            FloatLanes xm1 = from (first[0]), x0 = from (first[1]), x1 = from (first[2]), x2 = from (first[3]);
            transpose (xm1, x0, x1, x2); // from the four points of each read to each point of the four reads

            const FloatLanes t = p - whole;
            const FloatLanes a1 = c (0.5f) * (x1 - xm1);
            const FloatLanes a2 = xm1 - c (2.5f) * x0 + c (2.0f) * x1 - c (0.5f) * x2;
            const FloatLanes a3 = c (1.5f) * (x0 - x1) + c (0.5f) * (x2 - xm1);
            (((a3 * t + a2) * t + a1) * t + x0).store (out + i);
        }
        for (; i < n; ++i)
            out[i] = readCubic (delays[i]);
    }

    /** The sample written exactly delay samples ago, without interpolation; delay in 0..length - 1. */
    [[nodiscard]] float readWhole (int delay) const noexcept
    {
        int p = writePosition - delay;
        if (p < 0)
            p += length;
        return at (p);
    }

    /** The buffer itself, for reads that run over several samples: sample k of the ring at index k. */
    [[nodiscard]] const float* data() const noexcept { return buffer.data(); }

    [[nodiscard]] int getLength() const noexcept { return length; }
    [[nodiscard]] int getCapacity() const noexcept { return static_cast<int> (buffer.size()); }
    [[nodiscard]] int getWritePosition() const noexcept { return writePosition; }
    [[nodiscard]] bool isEmpty() const noexcept { return buffer.empty(); }

private:
    [[nodiscard]] float at (int i) const noexcept { return buffer[static_cast<size_t> (i)]; }
    [[nodiscard]] int wrap (int i) const noexcept { return i >= length ? i - length : i; }

    std::vector<float> buffer;
    int writePosition = 0;
    int length = 0;
};
} // namespace qel::fx
