#pragma once

#include "shared/services/presets/PresetStore.h"
#include "shared/services/state/ApplicationFiles.h"
#include "shared/services/state/FaceState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qel::plugin
{
/** Whether a product is an audio effect (stereo "Input" and "Output") or a MIDI generator (stereo "Output" only,
    MIDI in and out). */
enum class ProcessorKind
{
    audioEffect,
    midiGenerator
};

/** What a product tells the base about itself. */
struct ProductIdentity
{
    juce::String name; // the display name, also the name of the product's folder ("Kestrune Talvik")
    juce::String slug; // "kestrune-talvik"
    ProcessorKind kind = ProcessorKind::audioEffect;
};

/** The part that every product processor shares: buses, the one program, the parameter state ("PARAMETERS"), the
    preset store, the face record, and saving and restoring the state document in its fixed orders. A product
    passes its identity, layout and factory presets, overrides the hooks where it keeps data of its own, calls
    loadInitPreset at the end of its constructor, and supplies the audio callbacks and its editor.

    Saving: the tree copy with stateVersion, its XML, the preset selection, the face, addStateChildren, the chunk.
    Restoring: the chunk checks, the root tag, takeStateChildren, the preset selection, the face, the tree, the
    repair of non-finite values, installState, stateRestored. A refused chunk changes nothing. */
class ProcessorBase : public juce::AudioProcessor
{
public:
    ProcessorBase (ProductIdentity identity, juce::AudioProcessorValueTreeState::ParameterLayout layout,
                   FactoryPresetTable factoryPresets, juce::File maker = makerFolder());
    ~ProcessorBase() override;

    [[nodiscard]] juce::AudioProcessorValueTreeState& parameterState() noexcept { return parameters; }
    [[nodiscard]] PresetStore& presetStore() noexcept { return presets; }
    [[nodiscard]] FaceState& faceState() noexcept { return face; }
    [[nodiscard]] const juce::String& productSlug() const noexcept { return identity.slug; }

    /** True while a saved state or a preset is being installed; a parameter listener ignores what it reports. */
    [[nodiscard]] bool isRestoringState() const noexcept { return restoring.load(); }

    /** Makes the tree the parameter state: migrateState, then replaceState with the restoring flag raised and
        stateReplaced inside it, then stateInstalled. The preset store installs loaded presets through it too,
        unless the product sets another applyLoadedState. */
    void installState (const juce::ValueTree& tree);

    //==================================================================================================================
    const juce::String getName() const override { return identity.name; }
    bool acceptsMidi() const override { return identity.kind == ProcessorKind::midiGenerator; }
    bool producesMidi() const override { return identity.kind == ProcessorKind::midiGenerator; }
    bool isMidiEffect() const override { return identity.kind == ProcessorKind::midiGenerator; }
    bool hasEditor() const override { return true; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // One program. Its name must not be empty: the VST3 validator fails a plug-in whose program has none.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

protected:
    /** Loads the factory preset "Init" when a plug-in wrapper created the processor and the product has one. Call
        it at the end of the product's constructor, once the hooks are in place. */
    void loadInitPreset();

    [[nodiscard]] bool createdByWrapper() const noexcept { return wrapperType != wrapperType_Undefined; }

    /** Held while a state is saved, restored or installed: a host saves and restores on threads of its own while
        the message thread loads presets, and neither may see the other's half-done tree. A product holds it when
        it writes the tree itself. Never taken by the audio thread. */
    [[nodiscard]] const juce::CriticalSection& treeLock() const noexcept { return treeGuard; }

    //==================================================================================================================
    // Hooks; each does nothing by default.

    /** Saving: children of the product's own, added to the root after everything else. They never reach presets. */
    virtual void addStateChildren (juce::XmlElement& root);

    /** Restoring: takes the product's own children off the root before it becomes a tree. */
    virtual void takeStateChildren (juce::XmlElement& root);

    /** Brings a tree written by an older version up to date before it is installed (states and presets alike). */
    virtual juce::ValueTree migrateState (const juce::ValueTree& tree);

    /** Right after replaceState, with the restoring flag still raised. */
    virtual void stateReplaced();

    /** After the restoring flag is lowered: product data held in the tree takes effect. */
    virtual void stateInstalled();

    /** After a saved state (not a preset) is installed: data taken by takeStateChildren takes effect. */
    virtual void stateRestored();

private:
    static BusesProperties busesFor (ProcessorKind kind);

    /** The tree with a child holding the current value of every parameter that it does not name. */
    [[nodiscard]] juce::ValueTree withAbsentParametersKept (juce::ValueTree tree) const;

    const ProductIdentity identity;
    juce::AudioProcessorValueTreeState parameters;
    PresetStore presets;
    FaceState face;
    const juce::String stateTag; // the tree's type, read once: the message thread may be replacing the tree
    mutable juce::CriticalSection treeGuard;
    std::atomic<bool> restoring{false}; // written by whichever thread installs a tree
};
} // namespace qel::plugin
