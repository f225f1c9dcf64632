#pragma once

#include "shared/engines/modulation/ChorusEngine.h"
#include "shared/engines/modulation/FilterEngine.h"
#include "shared/engines/modulation/PhaserEngine.h"
#include "shared/engines/modulation/PitchEngine.h"
#include "shared/engines/modulation/TremoloEngine.h"
#include "shared/engines/modulation/tape/TapeEngine.h"
#include "shared/engines/module/MultiEngineModule.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::fx
{
/** What the beat lock of the modulation unit remembers from one block to the next. Owned by the processor, which
    keeps it across blocks and hands it to ModulationModule::syncToPlayHead. */
struct PlayHeadSyncState
{
    double predictedPosition = 0.0; // quarter notes expected at the start of the next block
    bool filterWasSynced = false;
    bool wasPlaying = false;
};

/** The modulation unit: Tape, Tremolo, Chorus, Phaser, Filter and Pitch, in that order, on the multi-engine base.
    Every engine runs in every block, so that all LFOs keep turning while their engine is not selected.

    The owner writes the engines' settings (through the accessors) and pitchIdle before each block, and locks the
    LFOs to the host's beat with syncToPlayHead. */
class ModulationModule final : public MultiEngineModule
{
public:
    enum Engine
    {
        tapeEngine,
        tremoloEngine,
        chorusEngine,
        phaserEngine,
        filterEngine,
        pitchEngine,
        engineCount
    };

    /** Set while the Pitch engine's low and high settings are equal and the high one is within ±0.01 semitone of
        0: its output, by then the dry input, is then taken without the dry/wet mix. */
    bool pitchIdle = false;

    ModulationModule() = default;
    ~ModulationModule() override = default;

    [[nodiscard]] TapeEngine& tape() noexcept { return tapeUnit; }
    [[nodiscard]] TremoloEngine& tremolo() noexcept { return tremoloUnit; }
    [[nodiscard]] ChorusEngine& chorus() noexcept { return chorusUnit; }
    [[nodiscard]] PhaserEngine& phaser() noexcept { return phaserUnit; }
    [[nodiscard]] FilterEngine& filter() noexcept { return filterUnit; }
    [[nodiscard]] PitchEngine& pitch() noexcept { return pitchUnit; }

    /** Beats of one Pitch wave cycle for the Pitch rate choice, the index clamped to 0..7: 1/4 beat to 32 beats. */
    [[nodiscard]] static double pitchRateBeats (int rateIndex) noexcept;

    /** Locks the Filter, Pitch and Tremolo LFOs to the host's beat; once per block, before process. filterTime and
        tremoloRate are the raw 0..1 values of their controls; without a play head, or while the host is stopped,
        no phase is touched. */
    void syncToPlayHead (PlayHeadSyncState& state, juce::AudioPlayHead* playHead, float filterTime, bool filterSync,
                         float tremoloRate, bool tremoloSync, int pitchRateIndex, double bpm, double sampleRate,
                         int numSamples) noexcept;

    /** The host position as the Tremolo engine reads it, written by syncToPlayHead. */
    [[nodiscard]] const TremoloSyncInfo& getTremoloSync() const noexcept { return tremoloSync; }

    [[nodiscard]] int numEngines() const noexcept override { return engineCount; }
    [[nodiscard]] bool usesDryWetMix (int engine) const noexcept override;
    [[nodiscard]] int latencySamples (int engine) const noexcept override;

protected:
    void prepareEngines (double sampleRate, int blockSize) override;
    void processEngine (int engine, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                        int numChannels, int numSamples) noexcept override;
    void resetEngine (int engine) noexcept override;

private:
    TapeEngine tapeUnit;
    TremoloEngine tremoloUnit;
    ChorusEngine chorusUnit;
    PhaserEngine phaserUnit;
    FilterEngine filterUnit;
    PitchEngine pitchUnit;
    TremoloSyncInfo tremoloSync;
};
} // namespace qel::fx
