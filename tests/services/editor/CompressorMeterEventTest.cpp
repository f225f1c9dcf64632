#include "shared/services/editor/CompressorMeterEvent.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using qel::fx::CompressorMeterEntry;
using qel::plugin::webface::buildCompMeterEvent;

/** A meter history whose entry n reads {n, n + 0.5, -n} (in its low 16 bits), so that an event shows which entries
    it carries and in what order. */
struct CountingHistory
{
    std::uint32_t written = 0;

    [[nodiscard]] std::uint32_t getMeterWriteCount() const noexcept { return written; }
    [[nodiscard]] CompressorMeterEntry getMeterEntry (std::uint32_t n) const noexcept
    {
        const auto k = static_cast<float> (n & 0xffffu);
        return {k, k + 0.5f, -k};
    }
    [[nodiscard]] float getMeterRate() const noexcept { return 44100.0f; }
    [[nodiscard]] int getMeterPeriod() const noexcept { return 220; }
};

/** The entry numbers an event carries, from the inPeak of each triple. */
std::vector<std::uint32_t> entriesOf (const juce::var& event)
{
    std::vector<std::uint32_t> entries;
    const auto* pts = event["pts"].getArray();
    if (pts == nullptr)
        return entries;
    EXPECT_EQ (pts->size() % 3, 0);
    for (int i = 0; i + 2 < pts->size(); i += 3)
    {
        const double k = (*pts)[i];
        EXPECT_EQ (static_cast<double> ((*pts)[i + 1]), k + 0.5);
        EXPECT_EQ (static_cast<double> ((*pts)[i + 2]), -k);
        entries.push_back (static_cast<std::uint32_t> (k));
    }
    return entries;
}

std::vector<std::uint32_t> run (std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> entries;
    for (std::uint32_t n = 0; n < count; ++n)
        entries.push_back ((first + n) & 0xffffu);
    return entries;
}

TEST (CompMeterEvent, CarriesAtMostTheNewestSixtyFourOldestFirst)
{
    CountingHistory history;
    std::uint32_t readIndex = 0;

    history.written = 100;
    const auto first = buildCompMeterEvent (readIndex, history, true, -20.0f);
    EXPECT_EQ (entriesOf (first), run (36, 64));
    EXPECT_EQ (readIndex, 100u);

    history.written = 103;
    EXPECT_EQ (entriesOf (buildCompMeterEvent (readIndex, history, true, -20.0f)), run (100, 3));

    // Nothing new: the event still goes out, with no points.
    const auto idle = buildCompMeterEvent (readIndex, history, true, -60.0f);
    ASSERT_TRUE (idle.isObject());
    ASSERT_NE (idle["pts"].getArray(), nullptr);
    EXPECT_TRUE (idle["pts"].getArray()->isEmpty());
    EXPECT_EQ (static_cast<double> (idle["thr"]), -60.0);
    EXPECT_EQ (static_cast<double> (idle["period"]), static_cast<double> (220.0f / 44100.0f));
}

TEST (CompMeterEvent, WhileHiddenFollowsTheWriterAndSendsNothing)
{
    CountingHistory history;
    std::uint32_t readIndex = 0;

    history.written = 500;
    EXPECT_TRUE (buildCompMeterEvent (readIndex, history, false, -20.0f).isVoid());
    EXPECT_EQ (readIndex, 500u);

    // Shown again: only what was written since.
    history.written = 505;
    EXPECT_EQ (entriesOf (buildCompMeterEvent (readIndex, history, true, -20.0f)), run (500, 5));
}

TEST (CompMeterEvent, CountsAcrossTheWrapOfTheCounter)
{
    CountingHistory history;

    // 32 entries written across the wrap of the 32-bit count.
    std::uint32_t readIndex = 0xfffffff0u;
    history.written = 0x10u;
    EXPECT_EQ (entriesOf (buildCompMeterEvent (readIndex, history, true, -20.0f)), run (0xfffffff0u, 32));
    EXPECT_EQ (readIndex, 0x10u);

    // A read index ahead of the writer counts as far behind: the newest 64 again.
    readIndex = 0x15u;
    EXPECT_EQ (entriesOf (buildCompMeterEvent (readIndex, history, true, -20.0f)), run (0x10u - 64u, 64));
}

// The compressor's own history: at 48 kHz one entry per 5 ms (240 samples), read after its ring has wrapped.
TEST (CompMeterEvent, ReadsTheCompressorsHistory)
{
    constexpr double fs = 48000.0;
    constexpr int entries = 1100; // more than the ring's 1024
    qel::fx::CompressorEngine compressor;
    compressor.prepare (fs);
    auto left = kestrune::test::sine (1000.0, fs, 240 * entries, 0.5f);
    auto right = left;
    compressor.process (left.data(), right.data(), static_cast<int> (left.size()));
    ASSERT_EQ (compressor.getMeterWriteCount(), std::uint32_t (entries));

    std::uint32_t readIndex = 0;
    const auto event = buildCompMeterEvent (readIndex, compressor, true, -20.0f);
    const auto* pts = event["pts"].getArray();
    ASSERT_NE (pts, nullptr);
    ASSERT_EQ (pts->size(), 192);
    EXPECT_EQ (readIndex, std::uint32_t (entries));
    EXPECT_NEAR (static_cast<double> (event["period"]), 0.005, 1e-9);
    for (int i = 0; i < pts->size(); i += 3)
    {
        EXPECT_NEAR (static_cast<double> ((*pts)[i]), 0.5, 0.001); // the input's peak over 5 ms
        EXPECT_LT (static_cast<double> ((*pts)[i + 2]), -1.0);     // a -6 dB sine is compressed at -20 dB
        EXPECT_LT (static_cast<double> ((*pts)[i + 1]), 0.5);
    }
}
} // namespace
