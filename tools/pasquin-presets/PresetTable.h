#pragma once

#include <span>

namespace kestrune::presets
{
/** The scales the presets use, by name; their intervals and weights are in PresetSongs.cpp. */
enum class Scale
{
    minor,
    phrygian,
    dorian,
    acid,
    acid2,
    hypnotic,
    rootAndFifth,
    darkMinor,
    blues,
    striker,
    minorPentatonic,
    custom
};

/** The choices that make one preset: its display name ("Group - Name"), scale, the parameters that shape the line
    and how long its note lane and value lanes loop. The generator style follows from the group. */
struct PresetChoice
{
    const char* name;
    Scale scale;
    float fill;      // the "density" parameter, 0.25..0.7
    float swing;     // 0..0.32
    float gate;      // 0.7..1.15
    int transpose;   // 0, 12 or 24
    float variation; // 0.15..0.5
    int noteSteps;   // the note lane's length
    int valueSteps;  // the value lanes' length
    int rate = 6;    // 6 is 1/16, 3 is 1/8
    int pattern = 0;
    bool showControllers = false; // the two CC lanes are shown and diced
    bool withSynth = false;       // (free edition) carries a profile and a palette
};

[[nodiscard]] std::span<const PresetChoice> fullEditionPresets();
[[nodiscard]] std::span<const PresetChoice> freeEditionPresets();
} // namespace kestrune::presets
