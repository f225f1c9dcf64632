#pragma once

#include "editor/GrainDisplayCursor.h"
#include "shared/services/editor/ChangedReadings.h"
#include "shared/services/header/HeaderToolsFeed.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <functional>
#include <map>

namespace qel::mirrel
{
class KestruneMirrelProcessor;

/** What Kestrune Mirrel's page asks of its processor and hears from it, apart from the window: the LFO and loop
    natives, the knob texts, and one timer tick of tempo, LFO phase, header tools, grains and LFO texts.

    Everything here runs on the message thread and reads what the audio thread writes without a lock; a stale or
    torn value only affects a display. The header tools switch their captures off when this goes. */
class MirrelPageFeed
{
public:
    using Options = juce::WebBrowserComponent::Options;
    using Clock = plugin::webface::HeaderToolsFeed::Clock;
    using Emit = plugin::webface::HeaderToolsFeed::Emit;

    /** Where an exported loop goes once written: out of the editor by an external drag (answering the drag's
        result), or shown in the system's file browser; and the folder it is written to. */
    struct LoopHand
    {
        std::function<bool (const juce::File&)> dragOut;
        std::function<void (const juce::File&)> reveal;
        juce::File folder;
    };

    MirrelPageFeed (KestruneMirrelProcessor& processor, LoopHand loopHand,
                    Clock clock = &juce::Time::getMillisecondCounterHiRes);

    /** The header tools' natives: "tunerSetOpen", "eqSpectrumSetOpen" and "tunerSetMute". */
    [[nodiscard]] Options addHeaderTools (Options options);

    /** "lfoGetBreakpoints", "lfoSetBreakpoints", "lfoRoutingGet", "lfoRoutingSet" and "loopExport". */
    [[nodiscard]] Options addNatives (Options options);

    /** The text a control shows: the page's grain size, the delay times as division or time (both the side touched
        last while linked), the LFO rate as division or period, and every other parameter in its own text; empty
        for an unknown identifier. */
    [[nodiscard]] juce::String knobText (const juce::String& parameterId) const;

    /** One tick: "grainTempo" and "lfoPhase" (the phase only while the LFO moves something, and once after the
        page showed), the header tools, "grainCosmos", then "lfoBreakpoints" and "lfoRouting" after a state or preset
        was applied. Each reading goes out only when it differs from what the page last heard (the grain display
        thus only with new grains or moved meters, the header tools' only with a new reading): the web view spends
        about a millisecond on every event, and an idle page would otherwise wake a hundred times a second to learn
        nothing. showing says whether the editor is on screen; while it is not, nothing is sent, the grains written
        meanwhile are passed over and the LFO texts wait, and everything goes out afresh once the page shows
        again. */
    void tick (const Emit& emit, bool showing);

    /** "loopExport": the marked loop written to a new file, then dragged out ("drag") or shown (anything else). */
    [[nodiscard]] juce::var exportLoop (const juce::Array<juce::var>& args);

    [[nodiscard]] std::uint32_t grainReadIndex() const noexcept { return grains.position(); }

private:
    [[nodiscard]] float rawValue (const juce::String& parameterId) const;
    /** Mod On: the LFO turns, and the page shows its phase moving. */
    [[nodiscard]] bool lfoRuns() const;

    KestruneMirrelProcessor& processor;
    LoopHand hand;
    plugin::webface::HeaderToolsFeed headerTools;
    GrainDisplayCursor grains;
    std::int64_t lastLfoRevision = -1; // the revision whose texts the page has; none yet

    plugin::webface::ChangedReadings readings;
};
} // namespace qel::mirrel
