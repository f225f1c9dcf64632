#include "KestruneModulationWebEditor.h"

#include "KestruneModulationProcessor.h"
#include "shared/engines/modulation/ModulationModule.h"
#include "shared/engines/parameters/TempoDivisions.h"
#include "shared/services/editor/PitchWaveCatalogue.h"
#include "shared/services/editor/ProductEditorSettings.h"

#include <bit>
#include <cstdint>

namespace
{
constexpr int tickMilliseconds = 22;

qel::plugin::webface::WebEditorSettings modulationEditorSettings()
{
    qel::plugin::webface::WebEditorSettings settings = qel::plugin::webface::productEditorSettings();
    settings.timerPeriodMs = tickMilliseconds;
    return settings;
}

// By bits, so that a value that is not a number also counts as standing still.
bool same (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

juce::var pair (const char* firstName, float first, const char* secondName, float second)
{
    auto* object = new juce::DynamicObject();
    object->setProperty (firstName, first);
    object->setProperty (secondName, second);
    return juce::var (object);
}
} // namespace

KestruneModulationWebEditor::KestruneModulationWebEditor (KestruneModulationProcessor& p)
    : WebEditor (p, modulationEditorSettings())
    , productProcessor (p)
{
    openPage();
}

KestruneModulationWebEditor::~KestruneModulationWebEditor()
{
    closePage();
}

juce::String KestruneModulationWebEditor::formatKnobValue (const juce::String& parameterId) const
{
    // The two periods read backwards from their knobs: a longer filter time is a slower sweep.
    if (parameterId == "filter.time")
        return qel::fx::periodText (qel::fx::filterTimeRange,
                                    1.0f - juce::jlimit (0.0f, 1.0f, rawValue ("filter.time")),
                                    rawValue ("filter.sync") > 0.5f);
    if (parameterId == "trem.rate")
        return qel::fx::periodText (qel::fx::tremoloRateRange, rawValue ("trem.rate"), rawValue ("trem.sync") > 0.5f);
    return WebEditor::formatKnobValue (parameterId);
}

KestruneModulationWebEditor::Options KestruneModulationWebEditor::addNatives (Options options)
{
    options = std::move (options).withNativeFunction (
        "getPitchWaves", [] (const juce::Array<juce::var>&, juce::WebBrowserComponent::NativeFunctionCompletion done)
        { done (qel::plugin::webface::getPitchWaves()); });
    return withKnobTexts (std::move (options));
}

void KestruneModulationWebEditor::tick()
{
    // The web view spends about a millisecond on every event, so only the engine on show has its readout sent,
    // and only when it moved; a hidden page hears nothing, so it goes out afresh once the page shows again.
    using Module = qel::fx::ModulationModule;
    const auto relaxed = std::memory_order_relaxed;
    const Readout now{static_cast<int> (rawValue ("engine")), productProcessor.filterModLeft.load (relaxed),
                      productProcessor.filterModRight.load (relaxed), productProcessor.pitchSemitones.load (relaxed),
                      productProcessor.pitchPhase.load (relaxed)};
    const bool fresh = ! sent.has_value() || sent->engine != now.engine || ! isShowing();
    if (now.engine == Module::filterEngine &&
        (fresh || ! same (now.filterLeft, sent->filterLeft) || ! same (now.filterRight, sent->filterRight)))
        emit ("filterMod", pair ("modL", now.filterLeft, "modR", now.filterRight));
    if (now.engine == Module::pitchEngine &&
        (fresh || ! same (now.semitones, sent->semitones) || ! same (now.phase, sent->phase)))
        emit ("pitchMod", pair ("semitones", now.semitones, "phase", now.phase));
    sent = isShowing() ? std::optional (now) : std::nullopt;
}
