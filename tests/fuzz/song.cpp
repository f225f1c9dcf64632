// The song object's JSON text (state, presets, the page, the undo stack). Reading repairs what it can, so a song
// read back from its own text must read as the same song.

#include "FuzzTarget.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"

#include <cstdlib>

using namespace qel::pasquin;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto song = defaultSong();
    juce::String scale;
    if (! songFromJson (kestrune::fuzz::textOf (data, size), song, scale))
        return 0;
    const auto written = songToJson (song, scale);
    auto again = defaultSong();
    juce::String scaleAgain;
    if (! songFromJson (written, again, scaleAgain) || songToJson (again, scaleAgain) != written)
        std::abort(); // the repair is not stable: the text written does not read back as the song
    juce::ignoreUnused (songFingerprint (song));
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File& folder)
{
    folder.getChildFile ("default.json").replaceWithText (songToJson (defaultSong(), "Major"));
}
