#pragma once

#include "plugins/kestrune-pasquin/Edition.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::pasquin
{
/** The selected synthesiser profile and the lane palette (properties of the parameter tree, so they travel with
    the host's project), the custom profiles in "Synths.json" that all instances share, and "Settings.json": the
    MIDI setup, profile and palette last chosen in any instance, which new instances start from.

    Both files live in the product's folder and are rewritten whole through a temporary file. Message thread only
    (or a host thread holding the processor's song guard). */
class PasquinSettings
{
public:
    static inline const juce::Identifier synthProfileProperty{"synthProfile"};
    static inline const juce::Identifier lanePaletteProperty{"lanePalette"};
    static constexpr int highestPalette = 11;

    /** productFolder: where the two files live; the empty File when the system has no application folder, in which
        case nothing is ever read or written. */
    PasquinSettings (juce::AudioProcessorValueTreeState& parameters, juce::File productFolder,
                     const Edition& offeredEdition = edition);

    [[nodiscard]] juce::File synthsFile() const;
    [[nodiscard]] juce::File settingsFile() const;

    /** The custom profiles as single-line text; "[]" when the file is missing, unreadable or malformed. */
    [[nodiscard]] juce::String loadSynthProfiles() const;

    /** Stores the profiles of a JSON array as "Synths.json" and answers the file as it now reads. Text that is no
        array changes nothing. */
    juce::String saveCustomSynth (const juce::String& text);

    [[nodiscard]] juce::String getSynthProfile() const;
    /** Cleans the profile; anything unusable clears the selection. */
    void setSynthProfile (const juce::String& text);

    [[nodiscard]] int getLanePalette() const;
    void setLanePalette (int palette);

    [[nodiscard]] juce::var settingsToVar() const;
    [[nodiscard]] juce::String settingsText() const;

    /** Applies "Settings.json" at this path (when it is a readable object) and counts the result as saved. */
    void loadSettings (const juce::File& path);

    /** Rewrites "Settings.json" when the settings differ from what the file last received; true when they changed
        since the previous call. A write that fails (a full disk, a folder that cannot be made) leaves them unsaved,
        and they are tried again at most once a second until a write succeeds. */
    bool saveSettingsIfNeeded();

    /** The current settings count as saved: a restored project does not change what new instances start from. */
    void markSaved() { lastSettingsText = lastAttemptedText = settingsText(); }

private:
    juce::AudioProcessorValueTreeState& parameters;
    const juce::File folder;
    const Edition& offer;
    juce::File settingsPath;        // empty until loadSettings: nothing is written before
    juce::String lastSettingsText;  // what the file holds
    juce::String lastAttemptedText; // what was last tried, written or not
    juce::uint32 lastFailedWriteMs = 0;
};
} // namespace qel::pasquin
