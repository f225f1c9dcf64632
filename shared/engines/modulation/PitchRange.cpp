#include "shared/engines/modulation/PitchRange.h"

#include <algorithm>
#include <cmath>

namespace qel::fx::modulation
{
namespace
{
    constexpr float octave = 12.0f;
    constexpr float widest = 24.0f;
    constexpr float fineLimit = 2.0f;         // semitones set in hundredths below this
    constexpr float widestStepLimit = 12.0f;  // the last whole semitone before the jump to two octaves
    constexpr float snapToWidest = 18.0f;     // from here on a value snaps to two octaves
    constexpr double fineTravel = 1.0 / 3.0;  // share of each half of the travel for 0..2 semitones
    constexpr double stepTravel = 0.06060606; // travel per whole semitone above 2 (two thirds over eleven steps)

    float fromNormalised (float normalised) noexcept
    {
        const double y = 2.0 * std::clamp (static_cast<double> (normalised), 0.0, 1.0) - 1.0;
        const double c = std::abs (y);
        double size = 0.0;
        if (c <= fineTravel)
            size = 6.0 * c;
        else
        {
            const long step = std::lround ((c - fineTravel) / stepTravel);
            size = step <= 10 ? static_cast<double> (step) + fineLimit : widest;
        }
        return pitchSnap (static_cast<float> (y < 0.0 ? -size : size));
    }

    float toNormalised (float semitones) noexcept
    {
        const float snapped = pitchSnap (semitones);
        const double b = std::abs (snapped);
        double c = 1.0;
        if (b <= fineLimit)
            c = b / 6.0;
        else if (b < widest)
            c = fineTravel + (b - fineLimit) * 0.060606058;
        return static_cast<float> (0.5 + 0.5 * (snapped < 0.0f ? -c : c));
    }
} // namespace

juce::NormalisableRange<float> pitchRange()
{
    return {-widest, widest, [] (float, float, float n) { return fromNormalised (n); },
            [] (float, float, float s) { return toNormalised (s); },
            [] (float, float, float s) { return pitchSnap (s); }};
}

float pitchSnap (float semitones) noexcept
{
    if (std::isnan (semitones))
        return 0.0f;
    const double b = std::min (std::abs (static_cast<double> (semitones)), static_cast<double> (widest));
    double snapped = 0.0;
    if (b <= fineLimit)
        snapped = std::round (b / 0.01) * 0.01;
    else if (b >= snapToWidest)
        snapped = widest;
    else
        snapped = std::clamp (std::round (b), static_cast<double> (fineLimit), static_cast<double> (widestStepLimit));
    return static_cast<float> (semitones < 0.0f ? -snapped : snapped);
}

juce::String pitchText (float semitones)
{
    const float snapped = pitchSnap (semitones);
    const float b = std::abs (snapped);
    if (b < 0.005f)
        return "0 st";

    const juce::String sign = snapped > 0.0f ? "+" : "-";
    // Below two semitones the snapped values are hundredths; 2.00 itself reads as a whole semitone.
    if (b < fineLimit - 0.005f)
        return sign + juce::String (b, 2) + " st";

    const auto whole = static_cast<int> (std::lround (b));
    if (whole % static_cast<int> (octave) != 0)
        return sign + juce::String (whole) + " st";
    return sign + juce::String (whole / static_cast<int> (octave)) + " oct";
}
} // namespace qel::fx::modulation
