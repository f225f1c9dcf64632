// The state chunk as a host hands it back (the framework's binary XML form): the checks of readStateChunk, then the
// tree conversion and the repair that every product's restore applies to what it lets through.

#include "FuzzTarget.h"
#include "shared/services/state/StateDocument.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto root = qel::plugin::readStateChunk (data, static_cast<int> (size)))
    {
        const auto tree = juce::ValueTree::fromXml (*root);
        juce::ignoreUnused (tree.toXmlString());
    }
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File&) {}
