#pragma once

#include "shared/engines/glitchen/CompressorEngine.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qel::plugin::webface
{
/** The newest entries one event carries; older pending entries are dropped. */
inline constexpr std::uint32_t compMeterCatchUpEntries = 64;

/** The payload of the page's "compMeter" event: {pts, period, thr}, pts holding inPeak, outPeak and minGainDb of
    every entry from readIndex up to the history's write count, oldest first (at most the newest 64), and period the
    seconds per entry. Leaves readIndex at the write count. While the editor is not showing, readIndex just follows
    the write count and the answer is void: nothing is sent.

    readIndex counts entries as the history does and wraps with it; the editor keeps it, starting at 0. Runs on the
    message thread while the audio thread writes the history. History is a CompressorEngine or anything that reads
    like its meter history. */
template <typename History>
[[nodiscard]] juce::var buildCompMeterEvent (std::uint32_t& readIndex, const History& history, bool showing, float thr)
{
    const std::uint32_t written = history.getMeterWriteCount(); // once: entries behind it are complete
    if (! showing)
    {
        readIndex = written;
        return {};
    }

    // Unsigned, so that a count that wrapped past zero is still the distance behind, and a read index that is
    // somehow ahead counts as far behind and is brought back.
    if (written - readIndex > compMeterCatchUpEntries)
        readIndex = written - compMeterCatchUpEntries;

    juce::Array<juce::var> points;
    points.ensureStorageAllocated (static_cast<int> (3 * (written - readIndex)));
    for (; readIndex != written; ++readIndex)
    {
        const fx::CompressorMeterEntry entry = history.getMeterEntry (readIndex);
        points.add (static_cast<double> (entry.inPeak));
        points.add (static_cast<double> (entry.outPeak));
        points.add (static_cast<double> (entry.minGainDb));
    }

    auto* payload = new juce::DynamicObject();
    payload->setProperty ("pts", std::move (points));
    payload->setProperty ("period",
                          static_cast<double> (static_cast<float> (history.getMeterPeriod()) / history.getMeterRate()));
    payload->setProperty ("thr", static_cast<double> (thr));
    return juce::var (payload);
}

/** The compressor's own history. */
[[nodiscard]] juce::var buildCompMeterEvent (std::uint32_t& readIndex, const fx::CompressorEngine& compressor,
                                             bool showing, float thr);
} // namespace qel::plugin::webface
