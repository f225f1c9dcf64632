#include "KestruneModulationWebEditor.h"

#include "KestruneBuildSettings.h"
#include "KestruneModulationProcessor.h"
#include "shared/engines/parameters/TempoDivisions.h"
#include "shared/services/editor/EmbeddedPage.h"
#include "shared/services/editor/PitchWaveCatalogue.h"

namespace
{
constexpr int tickMilliseconds = 22;

qel::plugin::webface::WebEditorSettings modulationEditorSettings()
{
    qel::plugin::webface::WebEditorSettings settings;
    settings.timerPeriodMs = tickMilliseconds;
    settings.devPageUrl = kestrune::build::developmentPageAddress;
    settings.factorySourceFolder = kestrune::build::factoryPresetSourceFolder;
    settings.page = qel::plugin::webface::embeddedPage();
    return settings;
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
        { done (qel::plugin::webface::pitchWaveCatalogue()); });
    return withKnobTexts (std::move (options));
}

void KestruneModulationWebEditor::tick()
{
    const auto relaxed = std::memory_order_relaxed;
    emit ("filterMod", pair ("modL", productProcessor.filterModLeft.load (relaxed), "modR",
                             productProcessor.filterModRight.load (relaxed)));
    emit ("pitchMod", pair ("semitones", productProcessor.pitchSemitones.load (relaxed), "phase",
                            productProcessor.pitchPhase.load (relaxed)));
}
