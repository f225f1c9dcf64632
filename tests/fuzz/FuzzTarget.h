#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

/** The entry of every fuzz target: libFuzzer calls it with each input, the replay program with each stored file. */
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace kestrune::fuzz
{
/** The input read as text the way the framework reads a file (byte-order marks and UTF-16 recognised). */
[[nodiscard]] inline juce::String textOf (const std::uint8_t* data, std::size_t size)
{
    return juce::String::createStringFromData (data, static_cast<int> (size));
}

/** A home folder of the program's own (the products find their application folders through HOME), made on first
    use and removed when the program ends. */
const juce::File& scratchHome();

/** Starts the framework's message thread once for the program's life, for targets that build processors. */
void startFramework();

/** Writes the valid inputs that the code itself makes, one file each, into the folder. The replay program calls
    it for `--write-seeds`; a target with only hand-written seeds writes nothing. */
void writeSeeds (const juce::File& folder);
} // namespace kestrune::fuzz
