/*
 * Restores each input into the one processor that stateProcessor() keeps for the program's life
 * and saves it again, so an input also meets whatever its predecessors left there.
 */
#include "StateTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = kestrune::fuzz::stateProcessor();
    processor.setStateInformation (data, static_cast<int> (size));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File& folder)
{
    constexpr int presetsSaved = 3;
    auto& processor = stateProcessor();
    auto save = [&] (const juce::String& name)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        folder.getChildFile (name).replaceWithData (state.getData(), state.getSize());
    };
    save ("made");
    const auto names = processor.presetStore().factoryPresetNames();
    // A product with fewer presets writes fewer files. A preset that does not load leaves its
    // number out.
    for (int i = 0; i < juce::jmin (presetsSaved, names.size()); ++i)
        if (processor.presetStore().load (qel::plugin::PresetKind::factory, names[i]))
            save ("preset-" + juce::String (i + 1));
}
