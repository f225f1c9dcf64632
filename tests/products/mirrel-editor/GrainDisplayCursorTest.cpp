#include "editor/GrainDisplayCursor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using qel::mirrel::GrainDisplayCursor;
using qel::mirrel::GrainDisplayRecord;

/** A display ring whose records carry their own number in `seconds`, so that what was sent tells which record. */
struct Ring
{
    std::uint32_t counter = 0;
    std::array<GrainDisplayRecord, 256> records{};

    void write (std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i, ++counter)
            records[counter & 255] = {0.0f, 0.0f, 0.0f, float (counter % 65536), 0.0f, counter % 2 == 1};
    }
    std::uint32_t displayCounter() const { return counter; }
    const GrainDisplayRecord& displayRecord (std::uint32_t c) const { return records[c & 255]; }
};

std::vector<int> numbers (const juce::Array<juce::var>& grains)
{
    std::vector<int> out;
    for (const auto& g : grains)
        out.push_back (int (double (g[3])));
    return out;
}

TEST (GrainDisplayCursor, SendsAtMost48ATickAndKeepsOnlyTheNewest256OfABacklog)
{
    struct Case
    {
        std::uint32_t start; // the ring's counter before the burst, the cursor level with it
        std::uint32_t written;
        std::vector<int> perTick; // records sent by consecutive ticks
        std::uint32_t firstSent;  // offset of the first record sent from the start
    };
    const Case cases[] = {
        {0, 100, {48, 48, 4, 0}, 0},
        {0, 300, {48, 48, 48, 48, 48, 16, 0}, 44}, // 300 - 256 = 44 dropped
        {0, 256, {48, 48, 48, 48, 48, 16, 0}, 0},  // exactly one ring: nothing lost
        {0xffffffe0u, 100, {48, 48, 4, 0}, 0},     // the counters wrap past 2^32 during the burst
        {0xffffffe0u, 300, {48, 48, 48, 48, 48, 16, 0}, 44},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << " + " << c.written);
        Ring ring;
        ring.counter = c.start;
        GrainDisplayCursor cursor;
        cursor.skip (ring);
        ring.write (c.written);

        std::vector<int> sent;
        std::vector<int> perTick;
        for (size_t t = 0; t < c.perTick.size(); ++t)
        {
            const auto tick = numbers (cursor.take (ring));
            perTick.push_back (int (tick.size()));
            sent.insert (sent.end(), tick.begin(), tick.end());
        }
        EXPECT_EQ (perTick, c.perTick);
        ASSERT_FALSE (sent.empty());
        EXPECT_EQ (sent.front(), int ((c.start + c.firstSent) % 65536));
        for (size_t i = 1; i < sent.size(); ++i)
            ASSERT_EQ (sent[i], (sent[i - 1] + 1) % 65536) << "oldest first, none twice, none skipped";
        EXPECT_EQ (cursor.position(), ring.counter);
    }
}

TEST (GrainDisplayCursor, SkippingPassesOverWhatWasWrittenMeanwhile)
{
    Ring ring;
    GrainDisplayCursor cursor;
    ring.write (30);
    cursor.skip (ring);
    ring.write (5);
    EXPECT_EQ (numbers (cursor.take (ring)), (std::vector<int>{30, 31, 32, 33, 34}));
}

TEST (GrainDisplayCursor, ARecordReachesThePageAsSixNumbersInTheirOrder)
{
    const GrainDisplayRecord record{-1.0f, 0.25f, 0.5f, 0.125f, 0.75f, true};
    const auto grain = GrainDisplayCursor::recordToVar (record);
    ASSERT_EQ (grain.size(), 6);
    // octaves, pan, gain, seconds, reversed, scatter
    EXPECT_EQ (double (grain[0]), -1.0);
    EXPECT_EQ (double (grain[1]), 0.25);
    EXPECT_EQ (double (grain[2]), 0.5);
    EXPECT_EQ (double (grain[3]), 0.125);
    EXPECT_TRUE (grain[4].isInt());
    EXPECT_EQ (int (grain[4]), 1);
    EXPECT_EQ (double (grain[5]), 0.75);
}
} // namespace
