#pragma once

#include "shared/services/editor/ChangedReadings.h"
#include "shared/services/header/HeaderToolsFeed.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <map>

namespace qel::talvik
{
class KestruneTalvikProcessor;

/** What Kestrune Talvik's page asks of its processor and hears from it, apart from the window: the product's
    natives, the knob texts, and one timer tick of meters and readouts.

    Everything here runs on the message thread and reads what the audio thread writes without a lock; a stale or
    torn value only affects a display. The header tools switch their captures off when this goes, so that the
    processor neither captures nor mutes once its editor is closed. */
class TalvikPageFeed
{
public:
    using Options = juce::WebBrowserComponent::Options;
    using Clock = plugin::webface::HeaderToolsFeed::Clock;
    using Emit = plugin::webface::HeaderToolsFeed::Emit;

    explicit TalvikPageFeed (KestruneTalvikProcessor& processor, Clock clock = &juce::Time::getMillisecondCounterHiRes);

    /** The header tools' natives: "tunerSetOpen", "eqSpectrumSetOpen" and "tunerSetMute". */
    [[nodiscard]] Options addHeaderTools (Options options);

    /** The product's natives: "getPitchWaves" and "getDelayTimesMs". */
    [[nodiscard]] Options addNatives (Options options);

    /** The text a control shows: the delay times as their division or free time, the two periods that read
        backwards from their knobs, and every other parameter in its own text; empty for an unknown identifier. */
    [[nodiscard]] juce::String knobText (const juce::String& parameterId) const;

    /** One tick: "delayMeter", "filterMod" and "pitchMod"; "compMeter" while the Glitchen unit runs its
        compressor; then the header tools. Each but "compMeter" only when it differs from the one sent last.
        showing says whether the editor is on screen at the moment. */
    void tick (const Emit& emit, bool showing);

    /** The next compressor meter entry the page has not seen. */
    [[nodiscard]] std::uint32_t compMeterReadIndex() const noexcept { return compMeterNext; }

private:
    [[nodiscard]] float rawValue (const juce::String& parameterId) const;

    std::uint32_t compMeterNext = 0;
    plugin::webface::ChangedReadings readings;
    KestruneTalvikProcessor& processor;
    plugin::webface::HeaderToolsFeed headerTools;
};
} // namespace qel::talvik
