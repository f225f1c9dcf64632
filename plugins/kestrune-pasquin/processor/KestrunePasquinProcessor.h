#pragma once

#include "SongDocument.h"
#include "plugins/kestrune-pasquin/history/PasquinActions.h"
#include "plugins/kestrune-pasquin/playback/KeyInput.h"
#include "plugins/kestrune-pasquin/playback/PlayPosition.h"
#include "plugins/kestrune-pasquin/playback/SequencerEngine.h"
#include "plugins/kestrune-pasquin/settings/PasquinSettings.h"
#include "shared/services/processor/ProcessorBase.h"

#include <atomic>
#include <cstdint>

namespace qel::pasquin
{
/** What the audio thread publishes after every block for the editor, each value on its own. */
struct PublishedPosition
{
    std::atomic<std::int64_t> publishedStep{-1}; // the step counter the engine played last
    std::atomic<bool> publishedPlaying{false};   // transport playing and Run on
    std::atomic<bool> publishedHost{false};      // the position comes from the host
    std::atomic<std::int32_t> publishedPattern{0};
    std::atomic<std::int32_t> publishedTranspose{0}; // held-key transposition while a keys mode is on
    std::atomic<std::int32_t> publishedHeld{0};
    std::atomic<double> publishedBpm{120.0};
};

/** Kestrune Pasquin: a MIDI step sequencer that plays an external synthesiser. It makes no sound: each block it
    takes a newly committed song, reads the host's tempo and position (or runs free at 120 BPM), splits the block at
    incoming keys so that key switches and held-key transposition act on the step they were played for, and
    replaces the host's MIDI with what the engine renders. A 50 ms timer saves the settings file, tells the host
    about song edits, lets the Pattern parameter follow key switches and starts automatic mutation.

    The song, its scale name and the settings are the message thread's; a host that restores state on another
    thread holds songGuard() for it, as every message-thread caller does. The audio thread never takes it. */
class KestrunePasquinProcessor : public plugin::ProcessorBase,
                                 private juce::Timer,
                                 private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit KestrunePasquinProcessor (plugin::FactoryPresetTable factoryPresets = {},
                                       juce::File maker = plugin::makerFolder());
    ~KestrunePasquinProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using ProcessorBase::processBlock;
    using ProcessorBase::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }

    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The play settings of the current parameters (before any key state). */
    [[nodiscard]] PlaySettings makePlaySettings() const noexcept;

    /** One pass of what plays, in bars: the page shows it and the MIDI export renders it. */
    [[nodiscard]] int clipBars() const noexcept;

    /** The preset store's apply hook: a preset never changes the MIDI setup, the profile, the palette or the key. */
    void applyStateTree (const juce::ValueTree& tree);

    /** The timer's work, every 50 ms. */
    void tick();

    /** Writes what would play into the product's "MIDI" folder; the file, or the empty File when nothing was
        written (or the edition has no export). */
    juce::File exportMidiFile();

    [[nodiscard]] juce::CriticalSection& songGuard() noexcept { return guard; }
    [[nodiscard]] SongDocument& songDocument() noexcept { return document; }
    [[nodiscard]] PasquinActions& actions() noexcept { return pasquinActions; }
    [[nodiscard]] PasquinSettings& settings() noexcept { return pasquinSettings; }
    [[nodiscard]] const PublishedPosition& published() const noexcept { return position; }
    [[nodiscard]] juce::File midiFolder() const;

    // Controller learn: the editor arms a lane (0: "cc1", 1: "cc2"); the audio thread catches the first controller.
    std::atomic<std::int32_t> learnLane{-1};
    std::atomic<std::int32_t> learnedCc{-1};

private:
    void timerCallback() override { tick(); }
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void stateRestored() override;

    /** Per-block values that the block's renderer shares. */
    struct BlockRender
    {
        PlaySettings settings;
        PlaySpan span;
        double ppqPerSample = 0;
        int keysMode = 0;
        int rendered = 0;
        bool fromHost = false;
    };
    void renderUntil (BlockRender& block, int target) noexcept;
    void handleIncoming (BlockRender& block, const juce::MidiBuffer& midi, int numSamples) noexcept;
    void countMutationBoundaries (const BlockRender& block, int numSamples) noexcept;
    void publish (const BlockRender& block) noexcept;
    void endStaleNote() noexcept;
    void deliverOutput (juce::MidiBuffer& midi) noexcept;
    [[nodiscard]] float value (std::atomic<float>* raw) const noexcept { return raw->load (std::memory_order_relaxed); }

    juce::CriticalSection guard;
    const juce::File productFolder; // the maker's folder / product name; empty without an application folder
    SongDocument document;
    PasquinActions pasquinActions;
    PasquinSettings pasquinSettings;

    SequencerEngine engine;
    PlayPosition playPosition;
    KeyState keys;
    PublishedPosition position;
    juce::MidiBuffer output; // reserved by prepareToPlay, so that a block does not allocate

    double sampleRate = 48000.0;
    std::int64_t lastMutateBar = -1;
    std::atomic<std::int32_t> mutateCount{0};
    std::int32_t seenMutateCount = 0;
    std::atomic<bool> patternParamTouched{false};
    std::atomic<bool> settingPatternFromTimer{false};
    std::atomic<bool> restartPending{true};

    // The note that sounded when prepareToPlay reset the engine: ended on its own channel by the next block,
    // bypassed or not.
    std::atomic<std::int32_t> staleNote{-1};
    std::int32_t staleChannel = 1;

    std::atomic<float>*run, *rate, *swing, *gate, *transpose, *pattern, *channel, *cc1, *cc2, *autoMutate, *autoRate,
        *direction, *keysParameter, *chain, *chainEnd;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrunePasquinProcessor)
};
} // namespace qel::pasquin
