/*
 * Builds a preset's song from a PresetChoice and a seed, and writes a song as the JSON text a
 * preset carries. presetSong first puts the scale and the lane visibility into a default song,
 * because the generator settings are built from that song. It then fills the patterns in index
 * order: even ones are diced from a clear pattern, odd ones mutate a copy of the pattern before
 * them. The random draws come from streams seeded with the seed plus the pattern index.
 */
#include "PresetSongs.h"

#include "plugins/kestrune-pasquin/generators/Dice.h"
#include "plugins/kestrune-pasquin/generators/Mutation.h"
#include "plugins/kestrune-pasquin/generators/ValueLanes.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"

namespace kestrune::presets
{
namespace
{
    using namespace qel::pasquin;

    struct ScaleRow
    {
        const char* name;
        std::array<float, numIntervals> weight; // 0: not in the scale
    };

    // Weights by semitones above the root: the root strongest, then the fifth, then the colour notes.
    // clang-format off
    constexpr std::array<ScaleRow, 12> scaleRows{{
        {"Minor",            {3, 0, 1, 1.5f, 0, 1, 0, 2, 1, 0, 1, 0}},
        {"Phrygian",         {3, 1.5f, 0, 1.2f, 0, 0.8f, 0, 2, 1, 0, 0.8f, 0}},
        {"Dorian",           {3, 0, 1, 1.5f, 0, 1, 0, 2, 0, 1.2f, 1, 0}},
        {"Acid",             {4, 0.6f, 0, 1.4f, 0, 0.8f, 0, 2, 0, 0, 1.2f, 0}},
        {"Acid 2",           {4, 0, 0, 1.5f, 0, 0, 0.9f, 2.2f, 0, 0, 1.2f, 0}},
        {"Hypnotic",         {5, 0, 0, 1.2f, 0, 0, 0, 2.5f, 0, 0, 0.8f, 0}},
        {"Root & Fifth",     {4, 0, 0, 0, 0, 0, 0, 2.5f, 0, 0, 0, 0}},
        {"Dark Minor",       {3, 1.6f, 0, 1.2f, 0, 0, 1, 1.8f, 1.4f, 0, 0, 0}},
        {"Blues",            {3, 0, 0, 1.6f, 0, 1.2f, 0.9f, 2, 0, 0, 1.4f, 0}},
        {"Striker",          {4, 0, 1.1f, 1.4f, 0, 0, 0, 2.2f, 1, 0, 0, 0}},
        {"Minor pentatonic", {3, 0, 0, 1.5f, 0, 1.2f, 0, 2, 0, 0, 1.2f, 0}},
        {"Custom",           {3, 0, 1.2f, 0, 1, 0, 0, 2, 0, 1.3f, 0, 0.6f}},
    }};
    // clang-format on

    const ScaleRow& rowOf (Scale scale)
    {
        // The enum value is the row index, so scaleRows must keep the order of Scale: acid2 is 4
        // and picks "Acid 2". A new scale needs its row at the same position.
        return scaleRows[static_cast<std::size_t> (scale)];
    }

    /** The style of a preset's group: the part of its name before " - ". */
    const GeneratorStyle& styleOf (const PresetChoice& choice)
    {
        // "Acid - Name" gives "Acid", which must match a style's name exactly; a name without the
        // separator is compared whole.
        const auto group = juce::String (choice.name).upToFirstOccurrenceOf (" - ", false, false);
        for (const auto& style : styleTable)
            if (group == style.name)
                return style;
        // A group that matches no style gets the first one.
        return styleTable[0];
    }

    constexpr float presetJitter = 0.5f;

    void dice (Song& song, Pattern& pattern, const PresetChoice& choice, std::uint32_t seed)
    {
        auto settings = makeGenerateSettings (song, styleOf (choice), choice.variation, choice.fill, presetJitter);
        RandomStream stream (seed);
        // The phrase shape and all lanes draw from one stream, so changing the order of these
        // calls changes what a given seed produces.
        rollPhraseShape (settings, stream);
        for (const int lane : diceLaneOrder)
        {
            // A hidden lane is skipped before it draws, so showing a lane can also change the
            // lanes diced after it.
            if (! song.shown[static_cast<std::size_t> (lane)])
                continue;
            if (lane == notesLane)
                diceRhythm (settings, pattern, stream);
            else
                diceLane (settings, pattern, lane, stream);
        }
    }

    void mutate (Song& song, Pattern& pattern, const PresetChoice& choice, std::uint32_t seed)
    {
        auto settings = makeGenerateSettings (song, styleOf (choice), choice.variation, choice.fill, presetJitter);
        RandomStream stream (seed);
        StepArray<int> changed{};
        mutateSong (settings, pattern, stream, changed, song.shown);
    }
} // namespace

void applyScale (Song& song, Scale scale)
{
    const auto& row = rowOf (scale);
    for (std::size_t i = 0; i < numIntervals; ++i)
    {
        // A zero weight and being outside the scale are one fact held in two fields, set together
        // here. In Minor, interval 1 weighs 0 and is out, interval 3 weighs 1.5 and is in.
        song.inScale[i] = row.weight[i] > 0.0f;
        song.weight[i] = row.weight[i];
    }
}

juce::String scaleName (Scale scale)
{
    return rowOf (scale).name;
}

Song presetSong (const PresetChoice& choice, std::uint32_t seed)
{
    auto song = defaultSong();
    applyScale (song, choice.scale);
    // Must come before the loop, since dicing and mutation both consult song.shown.
    song.shown[cc1Lane] = song.shown[cc2Lane] = choice.showControllers;

    // The usual four: a line, a variation of it, a second line and a variation of that.
    constexpr int presetPatterns = 4;
    for (int index = 0; index < presetPatterns; ++index)
    {
        auto& pattern = song.patterns[static_cast<std::size_t> (index)];
        pattern = clearPattern();
        // Fills every lane, the note lane too, so the note lane's own length has to be set
        // afterwards.
        pattern.lengths.fill (choice.valueSteps);
        pattern.lengths[notesLane] = choice.noteSteps;
        // Seed 100 gives the patterns 100, 101, 102 and 103; presets whose seeds lie closer than
        // four apart share some stream seeds.
        const auto patternSeed = seed + static_cast<std::uint32_t> (index);
        if (index % 2 == 0)
            dice (song, pattern, choice, patternSeed);
        else
        {
            pattern = song.patterns[static_cast<std::size_t> (index - 1)];
            mutate (song, pattern, choice, patternSeed);
        }
    }
    return song;
}

juce::String presetSongText (const Song& song, const juce::String& scale, int patternCount)
{
    auto object = songToVar (song, scale);
    // The array is shared with object, so trimming it here shortens the text written below. With
    // four patterns and a patternCount of 1, three are removed from index 1 on.
    if (auto* patterns = object.getProperty ("patterns", {}).getArray())
        patterns->removeRange (patternCount, patterns->size() - patternCount);
    return toSingleLineJson (object);
}
} // namespace kestrune::presets
