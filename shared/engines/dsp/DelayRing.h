#pragma once

#include <algorithm>
#include <cmath>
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
        if (! std::isfinite (delay))
            delay = 2.0f;
        const auto maxDelay = static_cast<float> (length - 3);
        delay = delay < 2.0f ? 2.0f : (delay > maxDelay ? maxDelay : delay);

        float p = static_cast<float> (writePosition) - delay;
        if (p < 0.0f)
            p += static_cast<float> (length);
        else if (p >= static_cast<float> (length))
            p -= static_cast<float> (length);

        int i = static_cast<int> (p);
        if (i >= length) // float rounding just below the length
            i = length - 1;
        const float t = p - static_cast<float> (i);

        const float xm1 = at (i == 0 ? length - 1 : i - 1);
        const float x0 = at (i);
        const float x1 = at (wrap (i + 1));
        const float x2 = at (wrap (i + 2));

        const float a1 = 0.5f * (x1 - xm1);
        const float a2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float a3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
        return ((a3 * t + a2) * t + a1) * t + x0;
    }

    /** The sample written exactly delay samples ago, without interpolation; delay in 0..length - 1. */
    [[nodiscard]] float readWhole (int delay) const noexcept
    {
        int p = writePosition - delay;
        if (p < 0)
            p += length;
        return at (p);
    }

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
