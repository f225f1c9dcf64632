#pragma once

#include "shared/services/editor/ChangedReadings.h"
#include "shared/services/editor/WebEditor.h"

class KestruneModulationProcessor;

/** Kestrune Modulation's editor: the pitch-wave catalogue, the period texts of its two time controls, and a 22 ms
    tick that shows the filter and pitch modulation when they move. */
class KestruneModulationWebEditor final : public qel::plugin::webface::WebEditor
{
public:
    explicit KestruneModulationWebEditor (KestruneModulationProcessor& processor);
    ~KestruneModulationWebEditor() override;

    /** "formatKnobValue": "filter.time" and "trem.rate" as a period or a tempo division, every other parameter in
        its own text, the empty text for anything else. */
    [[nodiscard]] juce::String formatKnobValue (const juce::String& parameterId) const override;

private:
    Options addNatives (Options options) override;
    void tick (bool showing) override;

    KestruneModulationProcessor& productProcessor;
    qel::plugin::webface::ChangedReadings readings;
    int shownEngine = -1; // the engine whose readout the page heard last
};
