#pragma once

#include "GeneratorStyle.h"
#include "plugins/kestrune-pasquin/song/Song.h"

#include <array>

namespace qel::pasquin
{
/** The inputs of one dice or mutate run, with the phrase shape that the run draws at its start. */
struct GenerateSettings
{
    bool chanceGate = false;
    const std::array<bool, numIntervals>* inScale = nullptr;
    const std::array<float, numIntervals>* weight = nullptr;
    const GeneratorStyle* style = &styleTable[0];
    float variation = 0;
    float fill = 0;
    float jitter = 0.5f;
    int scaleSize = 1;
    int motifLength = 4;
    int motifPhase = 0;
    int contour = 1; // -1 or 1
    int ccShape = 1;
    float ccPhase = 0;
    StepWeights accentWeights{};
    int slideRun = 0;
    bool singleLane = false;

    /** The scale's intervals, listed once for the run. */
    PitchClasses pitchClasses{};

    [[nodiscard]] int semitones (int degree) const noexcept;
    [[nodiscard]] bool isRoot (int degree) const noexcept { return degree % scaleSize == 0; }
    [[nodiscard]] bool isFifth (int degree) const noexcept { return semitones (degree) % 12 == 7; }
    [[nodiscard]] float scaleWeight (int degree) const noexcept;
};

/** Fresh settings for one run over the song's scale; the song must outlive them. Fill maps the control so that its
    middle gives the style's own fill, its left end 0 and its right end 1. */
[[nodiscard]] GenerateSettings makeGenerateSettings (const Song& song, const GeneratorStyle& style, float variation,
                                                     float density, float jitter) noexcept;
} // namespace qel::pasquin
