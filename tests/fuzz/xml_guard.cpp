// The XML guard that every reader of XML text goes through (presets, exported states), with the attribute scrub and
// the tree conversion that follow it.

#include "FuzzTarget.h"
#include "shared/services/state/SafeParsing.h"

#include <juce_data_structures/juce_data_structures.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::ignoreUnused (qel::plugin::isXmlNestingSafe (data, size));
    if (const auto root = qel::plugin::parseXmlSafely (kestrune::fuzz::textOf (data, size)))
    {
        qel::plugin::dropBinaryAttributes (*root);
        juce::ignoreUnused (juce::ValueTree::fromXml (*root).toXmlString());
    }
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File&) {}
