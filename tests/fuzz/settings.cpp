// The sequencer's two settings files: "Settings.json", which every new instance starts from (the MIDI setup, the
// profile and the palette, applied to a parameter tree of the sequencer's layout), and "Synths.json".

#include "FuzzTarget.h"
#include "plugins/kestrune-pasquin/processor/PasquinLayout.h"
#include "plugins/kestrune-pasquin/settings/PasquinSettings.h"
#include "tests/support/BareProcessor.h"

using namespace qel::pasquin;

namespace
{
struct Rig
{
    kestrune::test::BareProcessor processor;
    juce::AudioProcessorValueTreeState parameters{processor, nullptr, "PASQUIN", createParameterLayout()};
    juce::File folder = kestrune::fuzz::scratchHome().getChildFile ("product");
    PasquinSettings settings{parameters, folder};
};

Rig& rig()
{
    kestrune::fuzz::startFramework();
    static Rig instance;
    instance.folder.createDirectory();
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& r = rig();
    const auto file = r.settings.settingsFile();
    file.replaceWithData (data, size);
    r.settings.loadSettings (file);
    juce::ignoreUnused (r.settings.settingsText(), r.settings.getLanePalette(), r.settings.getSynthProfile());
    // "Synths.json" goes through the same file reader into the profile list.
    r.settings.synthsFile().replaceWithData (data, size);
    juce::ignoreUnused (r.settings.loadSynthProfiles());
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File& folder)
{
    folder.getChildFile ("made.json").replaceWithText (rig().settings.settingsText());
}
