#pragma once

#include "shared/engines/module/MultiEngineModule.h"
#include "shared/engines/reverb/ShimmerReverb.h"
#include "shared/engines/reverb/StudioReverb.h"
#include "shared/engines/reverb/spring/SpringReverb.h"

#include <vector>

namespace qel::fx
{
/** The reverb unit: four engines behind one engine choice, "Spring", "Shimmer", "Studio" and "Simple". Spring and
    Shimmer hear the mono sum of the input, Studio and Simple (a second studio reverb driven by one amount) both sides.
    Only the current engine and the one fading out run.

    The owner writes the engines' controls every block, current engine or not, through the four set...Controls
    operations, which hold the conversions from the parameters' values. */
class ReverbModule final : public MultiEngineModule
{
public:
    /** Engine indices: the index of the engine choice. */
    enum EngineIndex
    {
        springIndex = 0,
        shimmerIndex = 1,
        studioIndex = 2,
        simpleIndex = 3
    };

    ShimmerReverb shimmer;
    StudioReverb studio;
    StudioReverb simple;
    SpringReverb spring;

    [[nodiscard]] int numEngines() const noexcept override { return 4; }
    [[nodiscard]] bool processInactiveEngines() const noexcept override { return false; }
    [[nodiscard]] float dryGain (int engine, float mixAmount) const noexcept override;
    [[nodiscard]] float wetGain (int engine, float mixAmount) const noexcept override;

    /** How long the current engine rings on after its input stops, from its settings; whether or not the unit is on. */
    [[nodiscard]] double tailSeconds() const noexcept;

    /** Controls in the parameters' own units: seconds, Hz, ms, percent; the octave as the choice index 0, 1, 2. */
    void setShimmerControls (float decaySeconds, int octaveIndex, float lowCutHz, float highCutHz,
                             float dampingPercent) noexcept;
    void setStudioControls (float decaySeconds, float preDelayMs, float dampingPercent, float lowCutHz, float highCutHz,
                            float size) noexcept;
    void setSimpleAmount (float amountPercent) noexcept;
    void setSpringControls (float decaySeconds, float tensionPercent, float lowCutHz, float highCutHz,
                            bool amp) noexcept;

    /** Dry and wet gain of the Spring engine with its amp on: both fall as the mix rises, the more so the longer the
        decay, and the dry signal is never removed. */
    [[nodiscard]] static float springAmpMixGain (float mixAmount, float springDecaySeconds) noexcept;

protected:
    void prepareEngines (double sampleRate, int blockSize) override;
    void processEngine (int engine, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                        int numChannels, int numSamples) noexcept override;
    void resetEngine (int engine) noexcept override;

private:
    std::vector<float> monoBuffer;
};
} // namespace qel::fx
