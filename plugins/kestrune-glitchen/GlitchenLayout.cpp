#include "GlitchenValueTexts.h"
#include "KestruneGlitchenProcessor.h"
#include "shared/engines/parameters/ModuleFamilies.h"
#include "shared/single-engine/LevelParameter.h"

const qel::plugin::band_split::EngineList& KestruneGlitchenProcessor::engineList()
{
    static const auto engines = qel::plugin::band_split::enginesOf (qel::fx::glitchenEngines);
    return engines;
}

namespace
{
/** A Glitchen row shown with the product's own text; typed values are read as the row reads them. */
void addWithText (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                  qel::fx::TextFromValue text)
{
    const auto* row = qel::fx::findRow (qel::fx::glitchenRows, id);
    jassert (row != nullptr);
    qel::fx::addParameter (layout, qel::fx::withText (*row, {text, row->text.fromText}), {});
}
} // namespace

/** The 52 parameters in the order that fixes their indices: the module's rows, the compressor's seven, "level",
    then the five band controls of each engine. */
juce::AudioProcessorValueTreeState::ParameterLayout KestruneGlitchenProcessor::createParameterLayout()
{
    using qel::fx::glitchenFamily;
    const qel::fx::ParameterNaming ownNames;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    qel::fx::addParameters (layout, glitchenFamily, ownNames, {"on", "engine", "mix"});
    addWithText (layout, "crush.bits", glitchen_texts::bitsText);
    addWithText (layout, "crush.rate", glitchen_texts::crasherRateText);
    addWithText (layout, "crush.lp", glitchen_texts::crasherFilterText);
    qel::fx::addParameters (layout, glitchenFamily, ownNames, {"crush.jitter"});
    addWithText (layout, "ring.freq", glitchen_texts::ringFrequencyText);
    qel::fx::addParameters (layout, glitchenFamily, ownNames, {"ring.tweak"});
    addWithText (layout, "ring.lp", glitchen_texts::ringHighCutText);
    qel::fx::addParameters (layout, glitchenFamily, ownNames,
                            {"ring.rect", "ring.mode", "rust.grind", "rust.mode", "amp.drive", "amp.mids"});
    addWithText (layout, "amp.bit", glitchen_texts::driveBitText);
    qel::fx::addParameters (layout, glitchenFamily, ownNames, {"amp.tone", "tone"});
    qel::fx::addCompressorFamily (layout, ownNames);
    qel::plugin::addLevelParameter (layout);
    qel::plugin::band_split::addParameters (layout, engineList());
    return layout;
}
