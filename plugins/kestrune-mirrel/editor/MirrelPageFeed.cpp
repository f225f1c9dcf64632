#include "editor/MirrelPageFeed.h"

#include "KestruneMirrelProcessor.h"
#include "plugins/kestrune-mirrel/layout/MirrelDivisions.h"
#include "plugins/kestrune-mirrel/layout/MirrelIds.h"
#include "plugins/kestrune-mirrel/layout/MirrelTexts.h"
#include "plugins/kestrune-mirrel/recorder/LoopExport.h"
#include "shared/services/editor/PageObject.h"

namespace qel::mirrel
{
namespace
{
    using plugin::webface::pageObject;

    double widened (float value) noexcept
    {
        return static_cast<double> (value);
    }

    /** The first argument as text; a missing one reads as the empty text. */
    juce::String textArgument (const juce::Array<juce::var>& args)
    {
        return args.isEmpty() ? juce::String() : args[0].toString();
    }
} // namespace

MirrelPageFeed::MirrelPageFeed (KestruneMirrelProcessor& owner, LoopHand loopHand, Clock clock)
    : processor (owner)
    , hand (std::move (loopHand))
    , headerTools (owner.tunerFeed(), owner.spectrumCapture(), owner.tunerMuteSwitch(), std::move (clock))
{
}

MirrelPageFeed::Options MirrelPageFeed::addHeaderTools (Options options)
{
    return headerTools.bridge (std::move (options));
}

MirrelPageFeed::Options MirrelPageFeed::addNatives (Options options)
{
    using Arguments = juce::Array<juce::var>;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    // A text the processor cannot use changes nothing and answers false; an empty routing text clears the routes.
    return std::move (options)
        .withNativeFunction ("lfoGetBreakpoints",
                             [this] (const Arguments&, Completion done) { done (processor.getLfoBreakpointsJson()); })
        .withNativeFunction ("lfoSetBreakpoints", [this] (const Arguments& args, Completion done)
                             { done (processor.setLfoBreakpointsJson (textArgument (args))); })
        .withNativeFunction ("lfoRoutingGet",
                             [this] (const Arguments&, Completion done) { done (processor.getLfoRoutingJson()); })
        .withNativeFunction ("lfoRoutingSet", [this] (const Arguments& args, Completion done)
                             { done (processor.setLfoRoutingJson (textArgument (args))); })
        .withNativeFunction ("loopExport",
                             [this] (const Arguments& args, Completion done) { done (exportLoop (args)); });
}

juce::var MirrelPageFeed::exportLoop (const juce::Array<juce::var>& args)
{
    const auto file = exportLoopToFile (processor, hand.folder);
    if (file == juce::File())
        return false;
    if (textArgument (args) == "drag")
        return hand.dragOut (file);
    hand.reveal (file);
    return true;
}

juce::String MirrelPageFeed::knobText (const juce::String& parameterId) const
{
    if (parameterId == ids::size)
        return processor.grainSizeText();

    if (parameterId == ids::leftTime || parameterId == ids::rightTime)
    {
        static const auto range = grainDelayRange();
        const bool linked = rawValue (ids::delayLink) >= 0.5f;
        const auto* shown =
            linked ? (processor.leadingDelaySide() == 1 ? ids::rightTime : ids::leftTime) : parameterId.toRawUTF8();
        return range.text (rawValue (shown), rawValue (ids::delaySync) > 0.5f);
    }

    if (parameterId == ids::lfoRate)
        return rawValue (ids::lfoSync) > 0.5f ? lfoRateRowText (rawValue (ids::lfoRate))
                                              : lfoRateText (rawValue (ids::lfoRate));

    const auto* parameter = processor.parameterState().getParameter (parameterId);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

void MirrelPageFeed::tick (const Emit& emitAlways, bool showing)
{
    const auto& engine = processor.grainEngine();
    if (! showing)
    {
        // The header tools go on reading, so that they answer at once when the page shows again.
        headerTools.poll ([] (const juce::Identifier&, const juce::var&) {});
        readings.forget();
        grains.skip (engine);
        return;
    }
    const auto emit = [this, &emitAlways] (const juce::Identifier& event, const juce::var& payload)
    { readings.emit (emitAlways, event, payload); };

    emit ("grainTempo", pageObject ({{"bpm", processor.currentTempo()}, {"loopWaiting", processor.isLoopWaiting()}}));
    // With Mod On off the LFO stands still: its phase rests where the page last heard it.
    if (lfoRuns() || ! readings.heard ("lfoPhase"))
        emit ("lfoPhase", widened (processor.lfoPhase()));
    headerTools.poll (emit);

    // Grains that sound nothing (a silent buffer, nothing frozen) are not shown: the field rests in silence
    // instead of repainting on every frame for grains of nothing.
    const float grainLevel = processor.grainPeakLevel();
    juce::Array<juce::var> started;
    if (grainLevel > 0.0f)
        started = grains.take (engine);
    else
        grains.skip (engine);
    emit ("grainCosmos", pageObject ({{"grains", std::move (started)},
                                      {"level", widened (grainLevel)},
                                      {"dry", widened (processor.dryPeakLevel())}}));

    // The revision counts as seen only once its texts could reach the page; they go out even when unchanged, to
    // replace what the page may have edited since.
    if (const auto revision = static_cast<std::int64_t> (processor.lfoStateRevision()); revision != lastLfoRevision)
    {
        lastLfoRevision = revision;
        emitAlways ("lfoBreakpoints", processor.getLfoBreakpointsJson());
        emitAlways ("lfoRouting", processor.getLfoRoutingJson());
    }
}

bool MirrelPageFeed::lfoRuns() const
{
    return rawValue (ids::lfoOn) > 0.5f;
}

float MirrelPageFeed::rawValue (const juce::String& parameterId) const
{
    const auto* value = processor.parameterState().getRawParameterValue (parameterId);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}
} // namespace qel::mirrel
