#include "tests/support/FullFolder.h"

#include "plugins/kestrune-pasquin/export/MidiExport.h"
#include "plugins/kestrune-pasquin/processor/PasquinLayout.h"
#include "plugins/kestrune-pasquin/settings/PasquinSettings.h"
#include "tests/support/BareProcessor.h"

namespace
{
using namespace qel::pasquin;

/** The sequencer's settings over a parameter tree of its layout, kept in the given folder. */
struct Settings
{
    explicit Settings (const juce::File& folder)
        : settings (parameters, folder)
    {
    }

    kestrune::test::BareProcessor processor;
    juce::AudioProcessorValueTreeState parameters{processor, nullptr, "PASQUIN", createParameterLayout()};
    PasquinSettings settings;
};

// The sequencer's writers, each handed its product folder.
std::vector<kestrune::test::FileWriter> writers()
{
    const juce::String profile = R"([{"name": "New", "targets": [[74, "Cutoff"]]}])";
    return {
        {"custom profiles", "Synths.json",
         [profile] (const juce::File& folder)
         {
             // The page is answered with the list as the file now reads, so a failed store shows as unchanged.
             Settings s (folder);
             return s.settings.saveCustomSynth (profile).contains ("New");
         }},
        {"settings", "Settings.json",
         [] (const juce::File& folder)
         {
             Settings s (folder);
             s.settings.loadSettings (s.settings.settingsFile());
             auto* channel = s.parameters.getParameter ("channel");
             channel->setValueNotifyingHost (channel->convertTo0to1 (9.0f));
             juce::ignoreUnused (s.settings.saveSettingsIfNeeded());
             return Settings (folder).settings.settingsFile().loadFileAsString().contains ("9");
         }},
        {"MIDI export", "Pasquin.mid",
         [] (const juce::File& folder)
         {
             const auto clip = renderClip (defaultSong(), {}, 4, 1);
             return writeMidiFile (buildMidiFile (clip, 4, "Pasquin", 120.0), folder, "Pasquin") != juce::File();
         }},
    };
}

TEST (PasquinWritesToAFullFolder, FailAndLeaveTheEarlierFileAsItWas)
{
    kestrune::test::expectWritesToAFullDiskFail (writers());
}

TEST (PasquinWritesToAFolderThatCannotBeMade, Fail)
{
    kestrune::test::expectWritesToAnUnreachableFolderFail (writers());
}
} // namespace
