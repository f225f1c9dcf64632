#include "plugins/kestrune-mirrel/state/Randomiser.h"

#include "plugins/kestrune-mirrel/layout/MirrelIds.h"

namespace qel::mirrel
{
std::map<juce::String, float> randomiseParameters (juce::Random& random)
{
    // One statement per draw: the order of the draws is the preset, and a branch not taken draws nothing.
    auto uniform = [&random] { return random.nextFloat(); };
    constexpr int fastestRates = 7; // "1/128" to "1/16", the first rows of the grain-rate divisions
    constexpr float rateRows = 18.0f;

    const int rateRow = random.nextInt (fastestRates);
    const bool quiet = uniform() < 0.4f;
    const float feedback = uniform() * 50.0f;
    const float filter = uniform() < 0.6f ? 100.0f : 50.0f + uniform() * 50.0f; // 100 is "Open"
    const float reso = uniform() * 60.0f;
    const float scatter = uniform() * 60.0f;
    const float reverse = uniform() < 0.5f ? 0.0f : uniform() * 80.0f;
    const float chance = uniform() < 0.8f ? 100.0f : 60.0f + uniform() * 40.0f;
    const float bit = quiet ? 0.0f : uniform() * 80.0f;
    const float drive = quiet ? 0.0f : uniform() * 80.0f;
    const float reverbMix = uniform() * 60.0f;

    return {
        {ids::density, 1.0f - float (rateRow) / rateRows},
        {ids::offset, 0.0f}, // "0 ms"
        {ids::feedback, feedback},
        {ids::filter, filter},
        {ids::resonance, reso},
        {ids::scatter, scatter},
        {ids::reverse, reverse},
        {ids::chance, chance},
        {ids::bit, bit},
        {ids::drive, drive},
        {ids::reverbMix, reverbMix},
        {ids::scaleOn, 0.0f},
    };
}
} // namespace qel::mirrel
