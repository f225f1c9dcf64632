#pragma once

#include "shared/engines/parameters/ReverbBinding.h"
#include "shared/engines/reverb/ReverbModule.h"
#include "shared/single-engine/SingleEngineProcessor.h"

/** Kestrune Reverb: Spring, Shimmer, Studio and Simple behind one engine choice. It reports its module's latency
    and answers the tail question from the current engine's settings. */
class KestruneReverbProcessor final : public qel::plugin::SingleEngineProcessor
{
public:
    KestruneReverbProcessor();
    ~KestruneReverbProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static const qel::plugin::band_split::EngineList& engineList();

    /** How long the engine that is current now (the one fading in, during a crossfade) rings on; it follows the
        settings of the last block pushed. */
    double getTailLengthSeconds() const override { return module.tailSeconds(); }

    juce::AudioProcessorEditor* createEditor() override;

    [[nodiscard]] const qel::fx::ReverbModule& getModule() const noexcept { return module; }

private:
    void pullParameters() noexcept override;

    qel::fx::ReverbBinding binding;
    qel::fx::ReverbModule module;
};
