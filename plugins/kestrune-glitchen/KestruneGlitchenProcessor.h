#pragma once

#include "shared/engines/glitchen/GlitchenModule.h"
#include "shared/engines/parameters/GlitchenBinding.h"
#include "shared/single-engine/SingleEngineProcessor.h"

/** Kestrune Glitchen: Ring Mod, Crasher, Rust, Drive and Comp behind one engine choice. It reads no tempo and
    reports no latency; its editor reads the compressor's meter history from the module. */
class KestruneGlitchenProcessor final : public qel::plugin::SingleEngineProcessor
{
public:
    KestruneGlitchenProcessor();
    ~KestruneGlitchenProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static const qel::plugin::band_split::EngineList& engineList();

    juce::AudioProcessorEditor* createEditor() override;

    [[nodiscard]] const qel::fx::GlitchenModule& getModule() const noexcept { return module; }

private:
    void pullParameters() noexcept override;

    qel::fx::GlitchenBinding binding;
    qel::fx::GlitchenModule module;
};
