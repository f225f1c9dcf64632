// Writes or checks the factory presets of the sequencer edition this program is built for:
//     pasquin-presets --write FOLDER     writes every preset file, and removes preset files that are no longer made
//     pasquin-presets --check FOLDER     fails when the folder's files differ from what the table makes

#include "PresetSongs.h"
#include "PresetTable.h"
#include "plugins/kestrune-pasquin/Edition.h"
#include "plugins/kestrune-pasquin/generators/GeneratorStyle.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"

#include <charconv>
#include <iostream>
#include <map>
#include <set>

namespace
{
using namespace kestrune::presets;
using qel::pasquin::edition;

using ParameterValues = std::map<juce::String, juce::String>; // sorted by id, as the files list them

juce::String number (float value)
{
    char text[32]{};
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, static_cast<size_t> (end - text));
}

/** Every preset leaves run, chaining, direction, the MIDI setup and auto-mutation at their defaults. */
ParameterValues defaultValues()
{
    return {{"auto", "0"},     {"autoRate", "2"}, {"cc1", "74"},      {"cc2", "71"},        {"chain", "0"},
            {"chainEnd", "1"}, {"channel", "1"},  {"density", "0.5"}, {"direction", "0"},   {"gate", "1"},
            {"jitter", "0.5"}, {"keys", "1"},     {"pattern", "0"},   {"rate", "6"},        {"run", "1"},
            {"style", "0"},    {"swing", "0"},    {"transpose", "0"}, {"variation", "0.35"}};
}

int styleIndex (const PresetChoice& choice)
{
    const auto group = juce::String (choice.name).upToFirstOccurrenceOf (" - ", false, false);
    for (int i = 0; i < qel::pasquin::numStyles; ++i)
        if (group == qel::pasquin::styleTable[static_cast<std::size_t> (i)].name)
            return i;
    return 0;
}

// Generic profiles of the kind a user would set up, for the presets that bring one.
const char* const synthProfiles[]{
    R"({"name": "Mono Bass", "targets": [[74, "Cutoff"], [71, "Resonance"], [73, "Attack"], [72, "Release"]]})",
    R"({"name": "Filter Box", "targets": [[74, "Cutoff"], [71, "Resonance"], [75, "Env Mod"], [76, "Decay"]]})",
    R"({"name": "Poly Keys", "targets": [[74, "Brightness"], [1, "Mod Wheel"], [91, "Reverb"], [93, "Chorus"]]})",
};

juce::String presetText (const juce::String& song, const ParameterValues& values, int synthIndex, int palette)
{
    juce::XmlElement root ("PARAMETERS");
    root.setAttribute ("pasquinSong", song);
    root.setAttribute ("stateVersion", "1");
    if (synthIndex >= 0)
    {
        root.setAttribute ("synthProfile",
                           qel::pasquin::toSingleLineJson (juce::JSON::parse (synthProfiles[synthIndex])));
        root.setAttribute ("lanePalette", palette);
    }
    for (const auto& [id, value] : values)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = std::numeric_limits<int>::max(); // the song stays on the root's line
    format.newLineChars = "\n";
    return root.toString (format);
}

/** What one pattern plays: its note line over the note lane's length, with the scale, key and rate around it. */
juce::String lineKey (const qel::pasquin::Song& song, const ParameterValues& values)
{
    juce::String key;
    const auto& p = song.patterns[0];
    for (int step = 0; step < p.laneLength (qel::pasquin::notesLane); ++step)
        key << (p.on[static_cast<std::size_t> (step)] ? juce::String (p.degree[static_cast<std::size_t> (step)]) : "-")
            << ",";
    for (const bool in : song.inScale)
        key << (in ? "1" : "0");
    return key + "|" + values.at ("transpose") + "|" + values.at ("rate");
}

std::map<juce::String, juce::String> makePresets()
{
    std::map<juce::String, juce::String> files; // file name -> text

    auto initValues = defaultValues();
    initValues["gate"] = "0.9999999403953552"; // 1.0 after the skewed range's round trip, as the state writes it
    auto initSong = qel::pasquin::defaultSong();
    juce::String initScale = "Minor";
    if (! edition.allPatterns)
    {
        initValues["density"] = "0.3540234267711639";
        initValues["jitter"] = "0.3654882907867432";
        applyScale (initSong, Scale::minorPentatonic);
        initScale = scaleName (Scale::minorPentatonic);
    }
    files["Init.xml"] = presetText (presetSongText (initSong, initScale, 1), initValues, -1, 0);

    std::set<juce::String> lines;
    const auto table = edition.allPatterns ? fullEditionPresets() : freeEditionPresets();
    int synthsGiven = 0;
    for (const auto& choice : table)
    {
        auto values = defaultValues();
        values["style"] = juce::String (styleIndex (choice));
        values["density"] = number (choice.fill);
        values["swing"] = number (choice.swing);
        values["gate"] = number (choice.gate);
        values["transpose"] = juce::String (choice.transpose);
        values["variation"] = number (choice.variation);
        values["rate"] = juce::String (choice.rate);
        values["pattern"] = juce::String (choice.pattern);

        // A fixed seed per name; on the rare draw that repeats another preset's line, the next one.
        auto seed = static_cast<std::uint32_t> (juce::String (choice.name).hashCode());
        auto song = presetSong (choice, seed);
        while (! lines.insert (lineKey (song, values)).second)
            song = presetSong (choice, seed += 0x9E3779B9u);

        const int synth = choice.withSynth ? synthsGiven % 3 : -1;
        const int palette = choice.withSynth ? (synthsGiven * 5) % 12 : 0;
        synthsGiven += choice.withSynth ? 1 : 0;
        files[juce::String (choice.name) + ".xml"] =
            presetText (presetSongText (song, scaleName (choice.scale), 4), values, synth, palette);
    }
    return files;
}

int run (const juce::String& mode, const juce::File& folder)
{
    const auto files = makePresets();
    int problems = 0;
    for (const auto& existing : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (files.count (existing.getFileName()) == 0)
        {
            if (mode == "--write")
                existing.deleteFile();
            else
                std::cerr << "not made by the table: " << existing.getFileName() << "\n", ++problems;
        }

    for (const auto& [name, text] : files)
    {
        const auto file = folder.getChildFile (name);
        if (mode == "--write")
        {
            if (! file.replaceWithText (text, false, false, "\n"))
                std::cerr << "could not write " << file.getFullPathName() << "\n", ++problems;
        }
        else if (! file.existsAsFile() || file.loadFileAsString() != text)
            std::cerr << "differs from the table: " << name << "\n", ++problems;
    }
    if (mode == "--check" && problems == 0)
        std::cout << files.size() << " presets match\n";
    return problems == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    if (argc != 3 || (mode != "--write" && mode != "--check"))
    {
        std::cerr << "usage: " << argv[0] << " --write|--check FOLDER\n";
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (mode == "--write" && ! folder.createDirectory().wasOk())
        return 1;
    return run (mode, folder);
}
