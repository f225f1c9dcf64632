/*
 * Turns the song's scale and the three controls into the settings of one generator run, and maps
 * scale degrees to semitones and weights. The scale is listed once up front, so these lookups need
 * no search.
 */
#include "GenerateSettings.h"

#include <algorithm>

namespace qel::pasquin
{
namespace
{
    float clampUnit (float x) noexcept
    {
        return x >= 0.0f ? std::min (x, 1.0f) : 0.0f; // NaN reads as 0
    }
} // namespace

int GenerateSettings::semitones (int degree) const noexcept
{
    // Degrees past the scale's size continue in the next octave: in a major scale, degree 9 is
    // index 2 plus one octave, 4 + 12 = 16. Negative degrees read as the root.
    const int d = std::max (degree, 0);
    return pitchClasses.intervals[static_cast<std::size_t> (d % pitchClasses.count)] + 12 * (d / pitchClasses.count);
}

float GenerateSettings::scaleWeight (int degree) const noexcept
{
    const int interval = pitchClasses.intervals[static_cast<std::size_t> (std::max (degree, 0) % pitchClasses.count)];
    return (*weight)[static_cast<std::size_t> (interval)];
}

GenerateSettings makeGenerateSettings (const Song& song, const GeneratorStyle& style, float variation, float density,
                                       float jitter) noexcept
{
    GenerateSettings s;
    s.chanceGate = song.chanceGate;
    s.inScale = &song.inScale;
    s.weight = &song.weight;
    s.style = &style;
    s.variation = clampUnit (variation);
    const float c = clampUnit (density);
    // Two straight lines that meet at the style's fill: for 0.58, a control of 0.25 gives 0.29 and
    // 0.75 gives 0.79.
    s.fill = c < 0.5f ? 2.0f * c * style.fill : (c - 0.5f) * 2.0f * (1.0f - style.fill) + style.fill;
    s.jitter = clampUnit (jitter);
    s.pitchClasses = scalePitchClasses (song.inScale);
    if (s.pitchClasses.count == 0) // a song read from outside always holds the root; keep a bare one usable
        s.pitchClasses.count = 1;
    s.scaleSize = s.pitchClasses.count;
    return s;
}
} // namespace qel::pasquin
