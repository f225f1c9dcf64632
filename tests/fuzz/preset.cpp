// The preset reader: a user preset file as the store finds it in its folder, read for comparison, loaded and
// compared with the live state, through Talvik's store (its presets carry every kind of parameter). Matching
// against every factory preset is left out: it reads them all for each input.

#include "FuzzTarget.h"
#include "plugins/kestrune-talvik/KestruneTalvikProcessor.h"

namespace
{
const juce::String presetName = "Fuzzed";

qel::talvik::KestruneTalvikProcessor& processor()
{
    kestrune::fuzz::startFramework();
    static qel::talvik::KestruneTalvikProcessor instance (kestrune::fuzz::scratchHome().getChildFile ("maker"));
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& store = processor().presetStore();
    store.userFolder().getChildFile (presetName + ".xml").replaceWithData (data, size);
    store.scanUserPresets();
    std::int64_t stamp = 0;
    juce::ignoreUnused (store.readPresetValues (qel::plugin::PresetKind::user, presetName, &stamp));
    if (store.load (qel::plugin::PresetKind::user, presetName))
        juce::ignoreUnused (store.modifiedReason(), store.presetXml());
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File& folder)
{
    auto& store = processor().presetStore();
    const auto names = store.factoryPresetNames();
    for (int i = 0; i < juce::jmin (3, names.size()); ++i)
        if (const auto xml = store.readFactoryPreset (names[i]))
            folder.getChildFile ("factory-" + juce::String (i + 1) + ".xml").replaceWithText (xml->toString());
}
