#pragma once

#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/RingReadPosition.h"
#include "shared/engines/dsp/StereoLaneFilters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qel::fx
{
/** Two channels in one circular buffer, frame by frame (left, right), for a delay that both channels read at the
    same point, such as a tape's flutter: MirroredRing's four-point Catmull-Rom read, value for value, with the point
    and the fraction worked out once and the two channels interpolated side by side. As in MirroredRing the ring
    keeps its last frame once more before its start and its first two once more after its end, so that the four
    frames of a read lie side by side without wrapping.

    Runs besides: frames written a run at once, and a run read back at a whole-sample delay, for a stage that rests
    at a fixed whole delay most of the time (a tape's flutter or wear at amount 0), where a cubic read at a whole
    delay gives back the frame it lands on. */
class StereoMirroredRing
{
public:
    /** Allocates: call from prepare. Zero-filled, write position 0; at least 6 frames. */
    void resize (int newLength)
    {
        length = newLength > 6 ? newLength : 6;
        buffer.assign (channels * static_cast<std::size_t> (length + 3), 0.0f);
        writePosition = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePosition = 0;
    }

    /** Zeroes one channel (0 left, 1 right) and keeps the other. */
    void clearChannel (int channel) noexcept
    {
        for (std::size_t i = static_cast<std::size_t> (channel); i < buffer.size(); i += channels)
            buffer[i] = 0.0f;
    }

    [[nodiscard]] bool isEmpty() const noexcept { return buffer.empty(); }
    [[nodiscard]] int getLength() const noexcept { return length; }

    /** Frame k of the ring lives at frame k + 1; the copies at frame 0 (frame length - 1), length + 1 and
        length + 2. */
    void write (float left, float right) noexcept
    {
        put (writePosition + 1, left, right);
        if (writePosition == length - 1)
            put (0, left, right);
        else if (writePosition < 2)
            put (length + 1 + writePosition, left, right);
    }

    void advance() noexcept
    {
        if (++writePosition >= length)
            writePosition = 0;
    }

    /** write and advance for each of n frames in turn; a null right channel writes silence. */
    void writeRun (const float* left, const float* right, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float r = right != nullptr ? right[i] : 0.0f;
            put (writePosition + 1, left[i], r);
            if (writePosition < 2)
                put (length + 1 + writePosition, left[i], r);
            if (++writePosition >= length)
            {
                put (0, left[i], r);
                writePosition = 0;
            }
        }
    }

    /** The longest run that readWholeRun can read back at this delay: its reads then all land on frames that the
        run did not overwrite. */
    [[nodiscard]] int longestWholeRun (int delay) const noexcept { return length - wholeDelay (delay); }

    /** What readCubic at the whole delay gave each of the last n frames written, read after writeRun wrote them:
        sample i of the run gets the frame written delay frames before it (delay limited as readCubic limits it).
        n at most longestWholeRun (delay); a null right channel is skipped. */
    void readWholeRun (int delay, int n, float* left, float* right) const noexcept
    {
        int frame = writePosition - n - wholeDelay (delay);
        while (frame < 0)
            frame += length;
        for (int i = 0; i < n; ++i)
        {
            const float* x = buffer.data() + channels * static_cast<std::size_t> (frame + 1);
            left[i] = x[0];
            if (right != nullptr)
                right[i] = x[1];
            if (++frame >= length)
                frame = 0;
        }
    }

    /** The frame written delay samples ago, left in lane 0 and right in lane 1 (lanes 2 and 3 hold no meaning), as
        MirroredRing::readCubic reads each channel: delay limited to 2..length - 3, and one that is not finite read
        as 2. */
    [[nodiscard]] FloatLanes readCubic (float delay) const noexcept
    {
        const auto c = [] (float k) { return FloatLanes::broadcast (k); };
        // With the copy of the last frame before the start, x0's ring index is the frame index of xm1.
        const auto [first, fraction] = ringReadPosition (delay, writePosition, length);
        const float* x = buffer.data() + channels * static_cast<std::size_t> (first);
        const FloatLanes before = FloatLanes::load (x), after = FloatLanes::load (x + 2 * channels);
        const FloatLanes xm1 = before, x0 = lanesHigh (before), x1 = after, x2 = lanesHigh (after);

        const FloatLanes t = c (fraction);
        const FloatLanes a1 = c (0.5f) * (x1 - xm1);
        const FloatLanes a2 = xm1 - c (2.5f) * x0 + c (2.0f) * x1 - c (0.5f) * x2;
        const FloatLanes a3 = c (1.5f) * (x0 - x1) + c (0.5f) * (x2 - xm1);
        return ((a3 * t + a2) * t + a1) * t + x0;
    }

private:
    static constexpr std::size_t channels = 2;

    void put (int frame, float left, float right) noexcept
    {
        const auto at = channels * static_cast<std::size_t> (frame);
        buffer[at] = left;
        buffer[at + 1] = right;
    }

    [[nodiscard]] int wholeDelay (int delay) const noexcept { return std::clamp (delay, 2, length - 3); }

    std::vector<float> buffer;
    int writePosition = 0;
    int length = 6;
};

/** In place, n frames through the ring as a pure delay of a whole number of frames, in runs it can read back: the
    same frames as a write, a cubic read at that delay and an advance a frame, with inputs that are not finite
    written as 0. A null right channel writes silence and is skipped. */
inline void delayThroughRing (StereoMirroredRing& ring, int delay, float* left, float* right, int n) noexcept
{
    constexpr int longestRun = 64;
    float inLeft[longestRun], inRight[longestRun];
    for (int done = 0; done < n;)
    {
        const int m = std::min ({longestRun, n - done, ring.longestWholeRun (delay)});
        for (int i = 0; i < m; ++i)
        {
            inLeft[i] = finiteOrZero (left[done + i]);
            inRight[i] = right != nullptr ? finiteOrZero (right[done + i]) : 0.0f;
        }
        ring.writeRun (inLeft, inRight, m);
        ring.readWholeRun (delay, m, left + done, right != nullptr ? right + done : nullptr);
        done += m;
    }
}
} // namespace qel::fx
