#include "KestruneReverbProcessor.h"
#include "shared/engines/parameters/ModuleFamilies.h"
#include "shared/single-engine/LevelParameter.h"

const qel::plugin::band_split::EngineList& KestruneReverbProcessor::engineList()
{
    static const auto engines = qel::plugin::band_split::enginesOf (qel::fx::reverbEngines);
    return engines;
}

/** The 42 parameters in the order that fixes their indices: the module's rows with "level" where the product has
    always had it, the five band controls of each engine, and last "spring.amp", which came after them. */
juce::AudioProcessorValueTreeState::ParameterLayout KestruneReverbProcessor::createParameterLayout()
{
    using qel::fx::reverbFamily;
    const qel::fx::ParameterNaming ownNames;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    qel::fx::addParameters (layout, reverbFamily, ownNames,
                            {"on",
                             "engine",
                             "mix",
                             "space.decay",
                             "space.octave",
                             "space.locut",
                             "space.hicut",
                             "space.damping",
                             "spring.decay",
                             "spring.tension",
                             "spring.locut",
                             "spring.hicut",
                             "studio.decay",
                             "studio.size",
                             "studio.predelay",
                             "studio.damping",
                             "studio.locut",
                             "studio.hicut",
                             "tone",
                             "simple.amount"});
    qel::plugin::addLevelParameter (layout);
    qel::plugin::band_split::addParameters (layout, engineList());
    qel::fx::addParameters (layout, reverbFamily, ownNames, {"spring.amp"});
    return layout;
}
