#pragma once

#include "FactoryPresetTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qel::plugin
{
/** The stored values of one preset, for comparing the live parameters with it. */
struct PresetSnapshot
{
    using Values = std::vector<std::pair<juce::RangedAudioParameter*, float>>; // normalised, in the preset's order

    bool valid = false; // used by the store's snapshot of the current selection only
    PresetKind kind = PresetKind::factory;
    juce::String name;
    Values values;
    std::int64_t stamp = 0;
};

/** The presets of one processor: user presets as XML files in the product's preset folder, factory presets
    embedded in the module. Lists, loads, saves, deletes, steps through and randomises them, keeps the current
    selection, tells whether the live parameters still equal the selected preset, and recognises a preset whose
    stored values equal the live ones.

    The selection is guarded by a spin lock because the host saves and restores state on threads of its own;
    everything else runs on the message thread (the product's constructor may load "Init" on its own thread). */
class PresetStore
{
public:
    //==================================================================================================================
    // Hooks and fixed values, filled by the product's constructor before the first load.

    /** Installs a loaded preset's tree; when empty, the store replaces the tree state's state itself. */
    std::function<void (const juce::ValueTree&)> applyLoadedState;

    /** Parameter identifier -> value in the parameter's own range that randomize sets instead of a random one
        (float parameters only). */
    std::map<juce::String, float> pinnedValues;

    /** The product's own random values, identifier -> value in the parameter's range; they win over everything. */
    std::function<std::map<juce::String, float> (juce::Random&)> randomiser;

    /** Parameters for which this answers true never make a preset count as modified and never prevent a match. */
    std::function<bool (const juce::String&)> isSetupParameter;

    /** A stamp of the product data stored in a preset's XML, and of the live product data. Compared only when both
        are set. */
    std::function<std::int64_t (const juce::XmlElement&)> presetStamp;
    std::function<std::int64_t()> currentStamp;

    //==================================================================================================================
    /** Creates the user-preset folder "Presets" in `productFolder` below `maker` (the maker's application folder)
        and lists the presets. With no maker folder there are no user presets and saving fails. */
    PresetStore (juce::AudioProcessorValueTreeState& treeState, juce::String productFolder, FactoryPresetTable table,
                 juce::File maker);

    PresetStore (const PresetStore&) = delete;
    PresetStore& operator= (const PresetStore&) = delete;

    // The selection in the saved state (presetKind and presetName on the root element).
    void saveSelectionTo (juce::XmlElement& root) const;
    void restoreSelectionFrom (juce::XmlElement& root);

    /** Reads and installs a preset; false (and nothing changed) when it cannot be read. */
    bool load (PresetKind kind, const juce::String& name);

    /** Loads the preset `delta` places away in stepOrder, wrapping at both ends. */
    void step (int delta);

    /** Gives every float parameter a random value below `amount` (normalised), except the pinned, fixed and
        excluded ones. The selection stays; the next modifiedReason names the first changed parameter. */
    void randomize (float amount);

    /** Writes the live state as a user preset and selects it. Fails with a message written for the user. */
    juce::Result saveUser (const juce::String& name);

    /** Deletes a user preset file; clears the selection when it was the selected one. */
    bool deleteUser (const juce::String& name);

    /** The text of a preset file made of the live state: the parameter tree with stateVersion, without selection,
        face or any child that a product adds only to saved states. */
    [[nodiscard]] juce::String presetXml() const;

    //==================================================================================================================
    [[nodiscard]] juce::File userFolder() const;
    void scanUserPresets();

    [[nodiscard]] const juce::StringArray& factoryPresetNames() const noexcept { return factoryNames; }
    [[nodiscard]] const juce::StringArray& userPresetNames() const noexcept { return userNames; }
    [[nodiscard]] bool hasFactoryPreset (const juce::String& name) const { return factoryNames.contains (name); }

    [[nodiscard]] std::unique_ptr<juce::XmlElement> readFactoryPreset (const juce::String& name) const;
    [[nodiscard]] std::unique_ptr<juce::XmlElement> readUserPreset (const juce::String& name) const;

    [[nodiscard]] PresetKind currentKind() const;
    [[nodiscard]] juce::String currentPresetName() const;

    /** Every factory preset in table order, then every user preset in list order. */
    [[nodiscard]] std::vector<std::pair<PresetKind, juce::String>> stepOrder() const;

    /** The status object of the page: factory, user, currentKind, currentName, modified, canAuthor. */
    [[nodiscard]] juce::var status();

    //==================================================================================================================
    // Comparison with the stored presets.

    /** The identifier of the first parameter that differs from the selected preset, "(state)" when only the
        product data differs, or empty when nothing differs, no preset is current or it cannot be read. */
    [[nodiscard]] juce::String modifiedReason();

    /** When no preset is current or the current one is modified, makes the first preset whose stored values equal
        the live ones the selection, without loading it. True when the selection changed. */
    bool adoptMatchingPreset();

    [[nodiscard]] std::optional<PresetSnapshot::Values> readPresetValues (PresetKind kind, const juce::String& name,
                                                                          std::int64_t* stamp) const;
    void takeSnapshot (PresetKind kind, const juce::String& name);
    void rebuildMatchCache();

private:
    /** The factory preset names, in table order: each file name without folder and extension. The table does not
        change, so the names are listed once, at construction. */
    [[nodiscard]] static juce::StringArray scanFactoryPresets (const FactoryPresetTable& table);

    [[nodiscard]] std::unique_ptr<juce::XmlElement> readPreset (PresetKind kind, const juce::String& name) const;
    void select (PresetKind kind, const juce::String& name);
    [[nodiscard]] bool stampsCompared() const { return presetStamp && currentStamp; }

    juce::AudioProcessorValueTreeState& treeState;
    const juce::String stateTag; // the tree's type, read once: a host thread may be replacing the tree
    const juce::String productFolder;
    const juce::File applicationFolder; // the maker's folder; empty when the system gives none
    const FactoryPresetTable factoryTable;
    const juce::StringArray factoryNames; // filled once: host threads read it while restoring a state
    juce::StringArray userNames;          // message thread

    mutable juce::SpinLock selectionLock; // guards the two fields below, for field copies only
    PresetKind selectedKind = PresetKind::factory;
    juce::String selectedName; // empty: no preset is current

    PresetSnapshot snapshot; // message thread
    std::atomic<bool> selectionChanged{false};
    std::vector<PresetSnapshot> matchCache; // message thread
    bool matchCacheValid = false;
};
} // namespace qel::plugin
