/*
 * Builds the effect's parameter layout from constexpr row tables and a few parameters made by
 * hand. createMirrelParameterLayout() adds them group by group, and the order of those calls
 * together with the order inside each table is the order that hosts see. Choice parameters hold an
 * index into their text lists, so both the order of the tables and the order of the lists have to
 * stay stable for automation and saved sessions. Defaults that stand for a note division are
 * written as positions, and so depend on the length of the division tables.
 */
#include "layout/MirrelLayout.h"

#include "layout/MirrelDivisions.h"
#include "layout/MirrelIds.h"
#include "layout/MirrelTexts.h"
#include "shared/engines/eq/EqParameters.h"
#include "shared/engines/parameters/ParameterRows.h"

namespace qel::mirrel
{
namespace
{
    using namespace fx;

    // Typed values are read by the framework's own parsing: no row has a reader.
    constexpr ValueText shown (TextFromValue toText) noexcept
    {
        return {toText, nullptr};
    }

    constexpr ParameterRow percent (const char* id, const char* name, float defaultValue) noexcept
    {
        return percentRow (id, name, defaultValue, shown (percentText));
    }

    constexpr ParameterRow unit (const char* id, const char* name, float defaultValue, TextFromValue text) noexcept
    {
        // The value is a bare 0..1 position; the text function alone turns it into a time or a
        // division for display.
        return realRow (id, name, linearSpan (0.0f, 1.0f), defaultValue, shown (text));
    }

    // The parameter's value is an index into this list, so an entry put in the middle would shift
    // the meaning of the later ones.
    inline constexpr std::array scales{"Major", "Minor", "Pentatonic Major", "Pentatonic Minor", "Chromatic"};
    inline constexpr std::array roots{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    inline constexpr std::array delayTypes{"Normal", "Wide", "Ping Pong"};
    inline constexpr std::array shapeFamilies{"Triangle", "Gaussian", "Sinc", "Spike"};
    inline constexpr std::array routings{"Dry/Wet", "Wet Only", "Dry Only"};
    inline constexpr std::array eqPositions{"Pre", "Post"};
    inline constexpr std::array stretchChoices = []
    {
        // Copied from stretchLengths at compile time, so a choice index is also the row that
        // stretchLengthBeats() reads and the two cannot drift apart.
        std::array<const char*, stretchLengths.size()> texts{};
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = stretchLengths[i].text;
        return texts;
    }();

    // The 19 rate rows lie 1/18 apart and a higher position selects a shorter division, so 7/18 is
    // row 18 - 7 = 11. A row added to the table would move this default to another division.
    constexpr float defaultDensity = 7.0f / 18.0f; // rate row 11, "1/4T"
    // The 15 tempo rows lie 1/14 apart, and 0.357 * 14 is 4.998, which rounds to row 5.
    constexpr float defaultDelayTime = 0.357f;     // tempo row 5, "1/8"
    // Index of "Wet Only" in routings; it has to follow if that list is reordered.
    constexpr int wetOnly = 1;

    // Ends with the two delay times because the link and sync switches, which are made by hand,
    // come directly after them in the layout.
    inline constexpr std::array grainRows{
        unit (ids::size, "Size", 0.5f, sizeText),
        unit (ids::density, "Rate", defaultDensity, densityText),
        percent (ids::feedback, "Grain Feedback", 0.0f),
        percent (ids::stretch, "Stretch", 0.0f),
        toggleRow (ids::freeze, "Freeze", false),
        percent (ids::shape, "Shape", 55.0f),
        percent (ids::scatter, "Scatter", 25.0f),
        percent (ids::reverse, "Reverse", 25.0f),
        percent (ids::stereo, "Wide", 85.0f),
        percent (ids::randomMod, "Random Mod", 0.0f),
        percent (ids::bit, "Bit", 0.0f),
        choiceRow (ids::scale, "Scale", choiceList<scales>, 0),
        choiceRow (ids::root, "Root", choiceList<roots>, 0),
        percent (ids::pitchLow, "Pitch Low", 0.0f),
        percent (ids::pitchUnison, "Pitch Unison", 100.0f),
        percent (ids::pitchHigh, "Pitch High", 0.0f),
        percent (ids::pitchMix, "Pitch Mix", 100.0f),
        unit (ids::leftTime, "Left Time", defaultDelayTime, delayTimeText),
        unit (ids::rightTime, "Right Time", defaultDelayTime, delayTimeText),
    };

    inline constexpr std::array delayRows{
        choiceRow (ids::delayType, "Delay Type", choiceList<delayTypes>, 0),
        percent (ids::delayFeedback, "Delay Feedback", 30.0f),
        percent (ids::delayMix, "Delay Mix", 30.0f),
        realRow (ids::decay, "Decay", linearSpan (0.5f, 8.0f), 3.0f, shown (decayText)),
        realRow (ids::reverbLowCut, "Reverb Low Cut", centredSpan (20.0f, 800.0f, 180.0f), 70.0f, shown (lowCutText)),
        percent (ids::reverbMix, "Reverb Mix", 30.0f),
    };

    // "Filter" does not use percent(), since its text is a cutoff: filterText() scales 0..100 down
    // to 0..1, and the default of 100 reads "Open".
    inline constexpr std::array toneRows{
        realRow (ids::filter, "Filter", percentSpan, 100.0f, shown (filterText)),
        percent (ids::resonance, "Reso", 0.0f),
        percent (ids::drive, "Drive", 35.0f),
    };

    // "Level" is in decibels, from -24 to 12 with 0 as unity, unlike the "Dry" and "Grains"
    // levels, which run on a 0..100 scale through mixLevelCurve().
    inline constexpr std::array modulationRows{
        unit (ids::lfoRate, "Mod Rate", 0.3f, lfoRateRowText),
        toggleRow (ids::lfoSync, "Mod Sync", true),
        toggleRow (ids::lfoOn, "Mod On", true),
        toggleRow (ids::scaleOn, "Scale On", false),
        toggleRow (ids::delayOn, "Delay On", true),
        toggleRow (ids::reverbOn, "Reverb On", true),
        realRow (ids::level, "Level", linearSpan (-24.0f, 12.0f, 0.1f), 0.0f, shown (levelText)),
        choiceRow (ids::shapeFamily, "Shape Family", choiceList<shapeFamilies>, 0),
    };

    // The 4 for "Stretch Length" is the row "1 Bar" of stretchLengths.
    inline constexpr std::array lateRows{
        percent (ids::chance, "Chance", 100.0f),
        choiceRow (ids::delayRoute, "Delay Routing", choiceList<routings>, wetOnly),
        choiceRow (ids::reverbRoute, "Reverb Routing", choiceList<routings>, wetOnly),
        choiceRow (ids::stretchLength, "Stretch Length", choiceList<stretchChoices>, 4),
    };

    juce::ParameterID idOf (const char* id)
    {
        // Parameters made by hand take the version hint here; JUCE uses it to order parameters in
        // Audio Units.
        return {id, parameterVersionHint};
    }

    /** "dry" and "grains": meta parameters, since the mixer link moves one with the other. */
    std::unique_ptr<juce::AudioParameterFloat> makeMixLevel (const char* id, const char* name, float defaultValue)
    {
        // The meta flag tells the host that a change here may move other parameters too. The text
        // function drops the maximum length that JUCE passes, as mixLevelText() is short anyway.
        return std::make_unique<juce::AudioParameterFloat> (
            idOf (id), name, percentRange(), defaultValue,
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction ([] (float v, int) { return mixLevelText (v); })
                .withMeta (true));
    }
} // namespace

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::ParameterID& id, const juce::String& name,
                                                             bool defaultValue)
{
    // The caller passes a complete ParameterID, version hint included, and owns the result until
    // it is handed to a layout.
    return std::make_unique<juce::AudioParameterBool> (id, name, defaultValue);
}

void addEqPositionParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    // Default 0 is "Pre".
    addParameter (layout, choiceRow (ids::eqPosition, "EQ Position", choiceList<eqPositions>, 0), {});
}

juce::AudioProcessorValueTreeState::ParameterLayout createMirrelParameterLayout()
{
    ParameterLayout layout;
    addParameters (layout, grainRows, {});
    // Added between the two tables so that they follow "Right Time" and precede "Delay Type".
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (ids::delayLink), "Delay Link", true),
                std::make_unique<juce::AudioParameterBool> (idOf (ids::delaySync), "Delay Sync", true));
    addParameters (layout, delayRows, {});
    // Default 75 for "Dry" is unity gain; 65 for "Grains" is about -3 dB. All three are meta
    // parameters because the link makes one level follow the other.
    layout.add (makeMixLevel (ids::dry, "Dry", 75.0f), makeMixLevel (ids::grains, "Grains", 65.0f),
                std::make_unique<juce::AudioParameterBool> (idOf (ids::mixerLink), "Mixer Link", false,
                                                            juce::AudioParameterBoolAttributes().withMeta (true)));
    addParameters (layout, toneRows, {});
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (ids::on), "On", true));
    addParameters (layout, modulationRows, {});
    addEqParameters (layout);
    // Made here and not in a table because offsetForRate() runs at run time and cannot stand in a
    // constexpr array. The default shows the same division as "Rate": rate row 11 gives 12 / 19,
    // which is "1/4T" again.
    addParameter (layout, unit (ids::offset, "Offset", offsetForRate (defaultDensity), offsetText), {});
    addParameters (layout, lateRows, {});
    addEqPositionParameter (layout);
    layout.add (makeBoolParameter (idOf (ids::loopSync), "Loop Sync", true));
    // The layout owns its parameters through unique pointers, so it is moved out, not copied.
    return layout;
}
} // namespace qel::mirrel
