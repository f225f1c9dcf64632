/*
 * Builds the table of pitch waves as nested script values: the category names first, then one
 * object per wave with its sampled curve, and last the object that holds both lists.
 */
#include "PitchWaveCatalogue.h"

#include "shared/engines/modulation/PitchWaves.h"

namespace qel::plugin::webface
{
juce::var getPitchWaves()
{
    namespace waves = fx::modulation;

    juce::Array<juce::var> categories;
    for (const auto* name : waves::pitchWaveCategoryNames)
        categories.add (juce::String (name));

    juce::Array<juce::var> list;
    for (int k = 0; k < waves::pitchWaveCount; ++k)
    {
        juce::Array<juce::var> points;
        points.ensureStorageAllocated (pitchWavePoints);
        // Sampling at the middle of each step keeps clear of phase 0 and 1, where a wave may jump:
        // with 96 points the first phase is 0.5 / 96, about 0.005, and the last 95.5 / 96, about
        // 0.995.
        for (int m = 0; m < pitchWavePoints; ++m)
            points.add (waves::pitchWave (k, (m + 0.5) / pitchWavePoints));

        auto* wave = new juce::DynamicObject();
        wave->setProperty ("name", juce::String (waves::pitchWaveNames[static_cast<std::size_t> (k)]));
        wave->setProperty ("category", juce::String (waves::pitchWaveCategory (k)));
        wave->setProperty ("stepped", waves::isSteppedPitchWave (k));
        wave->setProperty ("points", points);
        list.add (juce::var (wave));
    }

    auto* catalogue = new juce::DynamicObject();
    catalogue->setProperty ("categories", categories);
    catalogue->setProperty ("waves", list);
    return juce::var (catalogue);
}
} // namespace qel::plugin::webface
