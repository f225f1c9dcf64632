/*
 * Runs the editor page of Glitchen and, on a timer of 22 ms (about 45 ticks a second), sends it
 * the compressor's meter history while that engine is selected.
 */
#include "KestruneGlitchenWebEditor.h"

#include "KestruneGlitchenProcessor.h"
#include "shared/services/editor/CompressorMeterEvent.h"
#include "shared/services/editor/ProductEditorSettings.h"

namespace
{
constexpr int tickMilliseconds = 22;
constexpr float deepestThresholdDb = 60.0f;

qel::plugin::webface::WebEditorSettings glitchenEditorSettings()
{
    qel::plugin::webface::WebEditorSettings settings = qel::plugin::webface::productEditorSettings();
    settings.timerPeriodMs = tickMilliseconds;
    return settings;
}
} // namespace

KestruneGlitchenWebEditor::KestruneGlitchenWebEditor (KestruneGlitchenProcessor& p)
    : WebEditor (p, glitchenEditorSettings())
    , productProcessor (p)
{
    openPage();
}

KestruneGlitchenWebEditor::~KestruneGlitchenWebEditor()
{
    // Closed here and not left to the base's destructor, where virtual calls no longer reach this
    // class's addNatives and tick.
    closePage();
}

KestruneGlitchenWebEditor::Options KestruneGlitchenWebEditor::addNatives (Options options)
{
    return withKnobTexts (std::move (options));
}

void KestruneGlitchenWebEditor::tick (bool showing)
{
    // While another engine runs nothing is read, and the read index waits where it is.
    if (static_cast<int> (rawValue ("engine")) != qel::fx::GlitchenModule::compressorEngine)
        return;

    // The sensitivity is a positive number and the threshold its negative: 20 gives -20 dB, and
    // values beyond 60 stay at -60 dB.
    const float thresholdDb = -juce::jlimit (0.0f, deepestThresholdDb, rawValue ("cmp.sensitivity"));
    const auto payload = qel::plugin::webface::buildCompMeterEvent (
        compMeterReadIndex, productProcessor.getModule().getCompressor(), showing, thresholdDb);
    if (! payload.isVoid())
        emit ("compMeter", payload);
}
