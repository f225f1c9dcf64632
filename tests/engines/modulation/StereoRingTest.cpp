#include "shared/engines/dsp/MirroredRing.h"
#include "shared/engines/dsp/StereoMirroredRing.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qel::fx;

// The tape stages and the pitch shifter read both channels through one stereo ring; every read must give what a
// ring of each channel on its own gives, bit for bit, across the wrap and at the edges of the delay range.
TEST (StereoMirroredRing, ReadsEachChannelAsItsOwnRingDoes)
{
    constexpr int length = 37;
    StereoMirroredRing stereo;
    MirroredRing left, right;
    stereo.resize (length);
    left.resize (length);
    right.resize (length);

    Xorshift32 random;
    const float delays[] = {2.0f,
                            2.37f,
                            17.5f,
                            length - 3.0f,
                            0.5f,
                            1000.0f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 5 * length; ++i)
    {
        const float l = random.nextBipolar(), r = random.nextBipolar();
        stereo.write (l, r);
        left.write (l);
        right.write (r);
        for (const float delay : delays)
        {
            float frame[FloatLanes::size];
            stereo.readCubic (delay).store (frame);
            ASSERT_EQ (frame[0], left.readCubic (delay)) << "left, sample " << i << ", delay " << delay;
            ASSERT_EQ (frame[1], right.readCubic (delay)) << "right, sample " << i << ", delay " << delay;
        }
        stereo.advance();
        left.advance();
        right.advance();
    }

    // Clearing one channel silences its reads and leaves the other's as they were.
    stereo.clearChannel (1);
    float frame[FloatLanes::size];
    stereo.readCubic (7.25f).store (frame);
    EXPECT_EQ (frame[0], left.readCubic (7.25f));
    EXPECT_EQ (frame[1], 0.0f);
}
