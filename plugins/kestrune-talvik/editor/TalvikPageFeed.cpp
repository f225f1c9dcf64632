#include "editor/TalvikPageFeed.h"

#include "KestruneTalvikProcessor.h"
#include "layout/TalvikIds.h"
#include "shared/engines/parameters/SyncedTimeRange.h"
#include "shared/engines/parameters/TempoDivisions.h"
#include "shared/services/editor/CompressorMeterEvent.h"
#include "shared/services/editor/PageObject.h"
#include "shared/services/editor/PitchWaveCatalogue.h"

namespace qel::talvik
{
namespace
{
    constexpr float deepestThresholdDb = 60.0f; // the compressor's sensitivity reaches this far below full scale

    // The free time a delay knob stands for, whatever its unit switch says.
    const juce::String leftFreeTimeId = juce::String (ids::delayLeftTime) + "Ms";
    const juce::String rightFreeTimeId = juce::String (ids::delayRightTime) + "Ms";

    using plugin::webface::pageObject;

    double widened (float value) noexcept
    {
        return static_cast<double> (value);
    }
} // namespace

TalvikPageFeed::TalvikPageFeed (KestruneTalvikProcessor& owner, Clock clock)
    : processor (owner)
    , headerTools (owner.tunerFeed(), owner.spectrumCapture(), owner.tunerMuteSwitch(), std::move (clock))
{
}

TalvikPageFeed::Options TalvikPageFeed::addHeaderTools (Options options)
{
    return headerTools.bridge (std::move (options));
}

TalvikPageFeed::Options TalvikPageFeed::addNatives (Options options)
{
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    return std::move (options)
        .withNativeFunction ("getPitchWaves", [] (const juce::Array<juce::var>&, Completion done)
                             { done (plugin::webface::getPitchWaves()); })
        .withNativeFunction ("getDelayTimesMs",
                             [this] (const juce::Array<juce::var>&, Completion done)
                             {
                                 done (juce::Array<juce::var>{widened (processor.delayTimeMs (ids::delayLeftTime)),
                                                              widened (processor.delayTimeMs (ids::delayRightTime))});
                             });
}

juce::String TalvikPageFeed::knobText (const juce::String& parameterId) const
{
    const auto raw = [this] (const juce::String& id) { return rawValue (id); };

    if (parameterId == ids::delayLeftTime || parameterId == ids::delayRightTime)
        return fx::delayTimeRange().text (raw (processor.linkedDelayTimeId (parameterId)),
                                          raw (ids::delayTimeUnit) <= 0.5f);
    if (parameterId == leftFreeTimeId)
        return fx::delayTimeRange().text (raw (processor.linkedDelayTimeId (ids::delayLeftTime)), false);
    if (parameterId == rightFreeTimeId)
        return fx::delayTimeRange().text (raw (processor.linkedDelayTimeId (ids::delayRightTime)), false);

    // The two periods read backwards from their knobs: a longer filter time is a slower sweep.
    if (parameterId == "mod.filter.time")
        return fx::periodText (fx::filterTimeRange, 1.0f - juce::jlimit (0.0f, 1.0f, raw ("mod.filter.time")),
                               raw ("mod.filter.sync") > 0.5f);
    if (parameterId == "mod.trem.rate")
        return fx::periodText (fx::tremoloRateRange, raw ("mod.trem.rate"), raw ("mod.trem.sync") > 0.5f);

    const auto* parameter = processor.parameterState().getParameter (parameterId);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

void TalvikPageFeed::tick (const Emit& emitAlways, bool showing)
{
    // The web view spends about a millisecond on every event, so a reading that stands still goes out once. A
    // hidden page hears nothing: everything goes out afresh once it shows again.
    if (! showing)
        readings.forget();
    const auto emit = [this, &emitAlways] (const juce::Identifier& event, const juce::var& payload)
    { readings.emit (emitAlways, event, payload); };

    const auto& meter = processor.inputMeter();
    emit ("delayMeter", pageObject ({{"level", widened (meter.uiLevel())},
                                     {"strikes", static_cast<juce::int64> (meter.strikes())},
                                     {"bpm", processor.hostTempo()}}));

    const auto& readout = processor.modulationReadout();
    const auto relaxed = std::memory_order_relaxed;
    emit ("filterMod", pageObject ({{"modL", widened (readout.modL.load (relaxed))},
                                    {"modR", widened (readout.modR.load (relaxed))}}));
    emit ("pitchMod", pageObject ({{"semitones", widened (readout.semitones.load (relaxed))},
                                   {"phase", widened (readout.phase.load (relaxed))}}));

    // While another engine runs nothing is read, and the read index waits where it is.
    if (static_cast<int> (rawValue ("gln.engine")) == fx::GlitchenModule::compressorEngine)
    {
        const float thresholdDb = -juce::jlimit (0.0f, deepestThresholdDb, rawValue ("gln.cmp.sensitivity"));
        const auto payload = plugin::webface::buildCompMeterEvent (
            compMeterNext, processor.glitchenModule().getCompressor(), showing, thresholdDb);
        if (! payload.isVoid())
            emitAlways ("compMeter", payload); // the scope scrolls on every tick, even through silence
    }

    headerTools.poll (emit);
}

float TalvikPageFeed::rawValue (const juce::String& parameterId) const
{
    const auto* value = processor.parameterState().getRawParameterValue (parameterId);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}
} // namespace qel::talvik
