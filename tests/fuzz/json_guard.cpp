// The JSON guard that every reader of JSON text goes through (songs, settings, profiles, the update answer),
// and the framework's writer on what it lets through.

#include "FuzzTarget.h"
#include "shared/services/state/SafeParsing.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto parsed = qel::plugin::parseJsonSafely (kestrune::fuzz::textOf (data, size));
    juce::ignoreUnused (juce::JSON::toString (parsed, true));
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File&) {}
