#pragma once

#include "shared/engines/modulation/ModulationModule.h"
#include "shared/engines/parameters/ModulationBinding.h"
#include "shared/single-engine/SingleEngineProcessor.h"
#include "tools/tape-hiss/TapeHiss.h"

#include <atomic>
#include <vector>

/** Kestrune Modulation: Tape, Tremolo, Chorus, Phaser, Filter and Pitch behind one engine choice. It follows the
    host's tempo and beat, plays an embedded tape-hiss recording in the Tape engine, bypasses by fading its module
    off, and publishes the filter and pitch modulation for its editor after every block. */
class KestruneModulationProcessor final : public qel::plugin::SingleEngineProcessor
{
public:
    KestruneModulationProcessor();
    ~KestruneModulationProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static const qel::plugin::band_split::EngineList& engineList();

    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using SingleEngineProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;

    // What the editor shows, written after every block: the Filter engine's modulation of each channel, the Pitch
    // engine's shift and its wave phase.
    std::atomic<float> filterModLeft{0.0f}, filterModRight{0.0f}, pitchSemitones{0.0f}, pitchPhase{0.0f};

    /** The host's tempo when it reports a finite one, else the one kept from before (120 at first); 20..300 BPM. */
    double updateHostTempo() noexcept;

    [[nodiscard]] const qel::fx::ModulationModule& getModule() const noexcept { return module; }

private:
    void pullParameters() noexcept override;
    void beforeModule (int numSamples) noexcept override;
    void afterModule() noexcept override;
    void modulePrepared() override;

    void loadTapeNoiseSample();
    void handNoiseToTape() noexcept;

    qel::fx::ModulationBinding binding;
    qel::tape_hiss::NoiseRecording tapeNoise;
    std::vector<const float*> tapeNoiseChannels;

    qel::fx::ModulationModule module;

    bool bypassed = false; // set around the normal block that processBlockBypassed runs
    qel::fx::PlayHeadSyncState playHeadFollower;
    double keptTempo = 120.0;  // BPM
    double blockTempo = 120.0; // this block's tempo, for the play-head sync after the push
};
