#pragma once

#include "shared/engines/glitchen/CompressorEngine.h"
#include "shared/engines/glitchen/CrasherEngine.h"
#include "shared/engines/glitchen/DriveChain.h"
#include "shared/engines/glitchen/RingModEngine.h"
#include "shared/engines/glitchen/RustEngine.h"
#include "shared/engines/module/MultiEngineModule.h"

namespace qel::fx
{
/** The distortion unit: Ring Mod, Crasher, Rust, Drive and Comp behind the module base. Every engine keeps the
    equal-power dry/wet law except the compressor, which mixes linearly. */
class GlitchenModule : public MultiEngineModule
{
public:
    /** Engine indices, as the engine choice stores them. */
    enum Engine
    {
        ringModEngine = 0,
        crasherEngine = 1,
        rustEngine = 2,
        driveEngine = 3,
        compressorEngine = 4,
        engineCount = 5
    };

    GlitchenModule() = default;

    // Each block's settings. Ring Mod takes its knobs in percent (rectify -100..100) and the mode choice; Crasher,
    // Drive and Rust take their knobs times 0.01; the compressor takes its parameters' raw values.
    void setRingModParameters (float frequency, float tweak, float lowPass, float rectify, float mode) noexcept;
    void setCrasherParameters (float bits, float rate, float lowPass, float jitter) noexcept;
    void setRustParameters (float grind, float mode) noexcept;
    void setDriveParameters (float driveAmount, float mids, float bit, float driveTone) noexcept;
    void setCompressorParameters (float sensitivity, float ratio, float attack, float release, float makeup,
                                  float sideChainFilter, float autoMakeup) noexcept;

    /** The compressor, whose meter history the editor reads. */
    [[nodiscard]] const CompressorEngine& getCompressor() const noexcept { return compressor; }

    [[nodiscard]] int numEngines() const noexcept override { return engineCount; }
    [[nodiscard]] float dryGain (int engine, float mixAmount) const noexcept override;
    [[nodiscard]] float wetGain (int engine, float mixAmount) const noexcept override;

protected:
    void prepareEngines (double sampleRate, int blockSize) override;
    void processEngine (int engine, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                        int numChannels, int numSamples) noexcept override;
    void resetEngine (int engine) noexcept override;

private:
    CrasherEngine crasher;
    RingModEngine ringMod;
    RustEngine rust;
    CompressorEngine compressor;
    DriveChain drive;
};
} // namespace qel::fx
