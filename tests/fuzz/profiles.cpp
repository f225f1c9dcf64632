// The custom synthesiser profiles: "Synths.json" as every instance reads it, and a profile text from the page.
// A cleaned list written out must read back as itself.

#include "FuzzTarget.h"
#include "plugins/kestrune-pasquin/settings/SynthProfiles.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"
#include "shared/services/state/SafeParsing.h"

#include <cstdlib>

using namespace qel::pasquin;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto parsed = qel::plugin::parseJsonSafely (kestrune::fuzz::textOf (data, size));
    juce::ignoreUnused (sanitiseSynthProfile (parsed));
    const auto cleaned = synthProfilesToVar (parsed);
    const auto stored = toMultiLineJson (cleaned);
    if (toMultiLineJson (synthProfilesToVar (qel::plugin::parseJsonSafely (stored))) != stored)
        std::abort(); // the cleaned profiles do not read back as themselves
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File&) {}
