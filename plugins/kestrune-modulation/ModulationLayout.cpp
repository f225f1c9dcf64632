#include "KestruneModulationProcessor.h"
#include "shared/engines/parameters/ModuleFamilies.h"
#include "shared/single-engine/LevelParameter.h"

const qel::plugin::band_split::EngineList& KestruneModulationProcessor::engineList()
{
    static const auto engines = qel::plugin::band_split::enginesOf (qel::fx::modulationEngines);
    return engines;
}

/** The 63 parameters in the order that fixes their indices: the module's rows with "tone", "trem.attack" and "level"
    where the product has always had them, then the five band controls of each engine. */
juce::AudioProcessorValueTreeState::ParameterLayout KestruneModulationProcessor::createParameterLayout()
{
    using qel::fx::modulationFamily;
    const qel::fx::ParameterNaming ownNames;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    qel::fx::addParameters (
        layout, modulationFamily, ownNames,
        {"on",           "engine",       "mix",         "tape.sat",      "tape.flutter", "tape.wear",  "tape.noise",
         "tape.stereo",  "trem.amount",  "trem.rate",   "trem.sync",     "trem.shape",   "trem.tube",  "chorus.rate",
         "chorus.depth", "chorus.phase", "phase.rate",  "phase.depth",   "filter.freq",  "filter.q",   "filter.range",
         "filter.time",  "filter.sync",  "filter.wave", "filter.stereo", "tone",         "trem.attack"});
    qel::plugin::addLevelParameter (layout);
    qel::fx::addParameters (layout, modulationFamily, ownNames,
                            {"pitch.high", "pitch.low", "pitch.link", "pitch.wave", "pitch.rate"});
    qel::plugin::band_split::addParameters (layout, engineList());
    return layout;
}
