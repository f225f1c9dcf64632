/*
 * Connects the page to the processor in two directions. The page calls natives for the pitch waves
 * and the knob texts, while a timer tick reads the processor's atomics and emits the readout of
 * the Filter or Pitch engine when that one is selected. The tick takes no lock; shownEngine and
 * readings hold what it remembers between calls.
 */
#include "KestruneModulationWebEditor.h"

#include "KestruneModulationProcessor.h"
#include "shared/engines/modulation/ModulationModule.h"
#include "shared/engines/parameters/TempoDivisions.h"
#include "shared/services/editor/PitchWaveCatalogue.h"
#include "shared/services/editor/ProductEditorSettings.h"

namespace
{
constexpr int tickMilliseconds = 22;

qel::plugin::webface::WebEditorSettings modulationEditorSettings()
{
    qel::plugin::webface::WebEditorSettings settings = qel::plugin::webface::productEditorSettings();
    settings.timerPeriodMs = tickMilliseconds;
    return settings;
}

juce::var pair (const char* firstName, float first, const char* secondName, float second)
{
    // The var holds a counted reference, so the object is freed along with the last var that
    // refers to it.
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
    // Virtual calls reach this class's overrides only after the base constructor has returned, so
    // the page is opened from this body.
    openPage();
}

KestruneModulationWebEditor::~KestruneModulationWebEditor()
{
    // Closed here, while readings and the overrides still exist; by the time the base destructor
    // runs they are gone.
    closePage();
}

// filter.time is limited to 0..1 and inverted, so 0.25 goes in as 0.75, while trem.rate goes in as
// it stands. A sync value above 0.5 selects the tempo division.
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

void KestruneModulationWebEditor::tick (bool showing)
{
    // Only the engine on show has its readout sent, and only when it moved; a hidden page, or one that has just
    // switched engines, hears it afresh.
    using Module = qel::fx::ModulationModule;
    const auto relaxed = std::memory_order_relaxed;
    const int engine = static_cast<int> (rawValue ("engine"));
    // Forgetting on each hidden tick means that the first tick after the page shows again sends
    // the reading even if it has not moved. shownEngine starts at -1, so the first tick forgets as
    // well.
    if (! showing || engine != shownEngine)
        readings.forget();
    shownEngine = engine;

    const auto send = [this] (const juce::Identifier& event, const juce::var& payload) { emit (event, payload); };
    if (engine == Module::filterEngine)
        readings.emit (send, "filterMod",
                       pair ("modL", productProcessor.filterModLeft.load (relaxed), "modR",
                             productProcessor.filterModRight.load (relaxed)));
    if (engine == Module::pitchEngine)
        readings.emit (send, "pitchMod",
                       pair ("semitones", productProcessor.pitchSemitones.load (relaxed), "phase",
                             productProcessor.pitchPhase.load (relaxed)));
}
