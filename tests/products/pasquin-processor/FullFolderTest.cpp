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

// Settings changed while the disk is full stay unsaved, and reach the file once there is room again.
TEST (PasquinSettingsOnAFullDisk, AreWrittenOnceThereIsRoom)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const kestrune::test::FullFolder full;
    if (! full.mounted())
        GTEST_SKIP() << "mounting a small file system needs root on Linux";

    Settings s (full.path());
    s.settings.loadSettings (s.settings.settingsFile());
    full.fill();
    auto* channel = s.parameters.getParameter ("channel");
    channel->setValueNotifyingHost (channel->convertTo0to1 (9.0f));
    EXPECT_TRUE (s.settings.saveSettingsIfNeeded()) << "the change is news to the host, written or not";
    ASSERT_FALSE (s.settings.settingsFile().existsAsFile());

    ASSERT_TRUE (full.path().getChildFile ("filler").deleteFile());
    juce::Thread::sleep (1100);
    EXPECT_FALSE (s.settings.saveSettingsIfNeeded()) << "the host heard of this change already";
    const auto written = juce::JSON::parse (s.settings.settingsFile().loadFileAsString());
    EXPECT_EQ (static_cast<int> (written.getProperty ("channel", 0)), 9);
}

TEST (PasquinWritesToAFolderThatCannotBeMade, Fail)
{
    kestrune::test::expectWritesToAnUnreachableFolderFail (writers());
}
} // namespace
