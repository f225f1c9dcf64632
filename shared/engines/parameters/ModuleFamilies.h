#pragma once

#include "shared/engines/modulation/PitchRange.h"
#include "shared/engines/parameters/ParameterRows.h"

#include <array>

namespace qel::fx
{
/** One engine of a module: the part of its parameters' identifiers and its display name. */
struct EngineName
{
    const char* part; // "ring.": the engine's rows and band split sit below it
    const char* name; // "Ring Mod": the engine choice, and the start of its band-split names
};

/** The parameters of one multi-engine module: its module-level and engine rows, its engines in module order, and
    the prefixes it takes where several modules share one layout. */
struct ParameterFamily
{
    const char* identifierPrefix;
    const char* namePrefix;
    bool prefixesEveryName; // every row's name carries the module's word there, not only the marked ones
    std::span<const EngineName> engines;
    std::span<const ParameterRow> rows;

    /** The naming where the module shares a layout with the other modules: "gln.ring.freq", "Glitchen Ring Freq". */
    [[nodiscard]] ParameterNaming sharedLayoutNaming() const
    {
        return {identifierPrefix, namePrefix, prefixesEveryName};
    }

    /** The naming of one engine's own parameters (its band split, the compressor's seven) below a module's naming:
        "gln.ring." and "Glitchen Ring Mod ", or "ring." and "Ring Mod ". */
    [[nodiscard]] static ParameterNaming engineNaming (const ParameterNaming& module, const EngineName& engine);
};

/** The engine names as choices, in module order: the engine choice stores the module's engine index. */
template <const auto& engines>
juce::StringArray engineChoices()
{
    juce::StringArray names;
    for (const auto& engine : engines)
        names.add (engine.name);
    return names;
}

/** The 24 pitch waves as "Basic - Sine" ... "Experimental - Saw Burst". */
[[nodiscard]] juce::StringArray pitchWaveChoices();

namespace familyRows
{
    [[nodiscard]] constexpr ParameterRow on() noexcept
    {
        return withPrefixedName (toggleRow ("on", "On", true));
    }

    [[nodiscard]] constexpr ParameterRow engine (ChoiceList engines, int defaultIndex) noexcept
    {
        return withPrefixedName (choiceRow ("engine", "Engine", engines, defaultIndex));
    }

    [[nodiscard]] constexpr ParameterRow level() noexcept
    {
        return withPrefixedName (levelRow ("level", "Level"));
    }

    [[nodiscard]] constexpr ParameterRow mix (float defaultPercent) noexcept
    {
        return withPrefixedName (percentRow ("mix", "Mix", defaultPercent));
    }

    [[nodiscard]] constexpr ParameterRow bipolar (const char* id, const char* name) noexcept
    {
        return realRow (id, name, linearSpan (-100.0f, 100.0f, 0.1f), 0.0f, valueText::signedPercent);
    }

    [[nodiscard]] constexpr ParameterRow tone() noexcept
    {
        return withPrefixedName (bipolar ("tone", "Tone"));
    }

    [[nodiscard]] constexpr ParameterRow lowCut (const char* id, const char* name, float defaultHz) noexcept
    {
        return realRow (id, name, centredSpan (20.0f, 800.0f, 180.0f), defaultHz, valueText::kiloHertz);
    }

    [[nodiscard]] constexpr ParameterRow highCut (const char* id, const char* name, float defaultHz) noexcept
    {
        return realRow (id, name, centredSpan (1000.0f, 20000.0f, 6000.0f), defaultHz, valueText::kiloHertz);
    }

    inline constexpr std::array ringModes{"Wobble", "Octave"};
    inline constexpr std::array rustModes{"Oxide", "Contact"};
    inline constexpr std::array filterWaves{"Triangle", "Ramp", "Square"};
    inline constexpr std::array pitchRates{"1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars"};
    inline constexpr std::array shimmerOctaves{"-1 Oct", "0", "+1 Oct"};
} // namespace familyRows

// Glitchen ------------------------------------------------------------------------------------------------------

inline constexpr std::array<EngineName, 5> glitchenEngines{{
    {"ring.", "Ring Mod"},
    {"crush.", "Crasher"},
    {"rust.", "Rust"},
    {"amp.", "Drive"},
    {"cmp.", "Comp"},
}};

/** The compressor's seven rows are declared with the compressor (addCompressorFamily adds them). */
inline constexpr std::array glitchenRows{
    familyRows::on(),
    familyRows::engine (engineChoices<glitchenEngines>, 0),
    familyRows::level(),
    familyRows::mix (50.0f),
    familyRows::tone(),
    percentRow ("ring.freq", "Ring Freq", 40.0f, valueText::knobHz),
    percentRow ("ring.tweak", "Ring Tweak", 0.0f),
    percentRow ("ring.lp", "Ring High Cut", 60.0f, valueText::cutoff),
    familyRows::bipolar ("ring.rect", "Ring Rectify"),
    choiceRow ("ring.mode", "Ring Mode", choiceList<familyRows::ringModes>, 0),
    percentRow ("crush.bits", "Crasher Bits", 35.0f),
    percentRow ("crush.rate", "Crasher Rate", 30.0f),
    percentRow ("crush.lp", "Crasher Filter", 45.0f),
    percentRow ("crush.jitter", "Crasher Jitter", 0.0f),
    percentRow ("rust.grind", "Rust Grind", 50.0f),
    choiceRow ("rust.mode", "Rust Mode", choiceList<familyRows::rustModes>, 0),
    percentRow ("amp.drive", "Drive Gain", 35.0f),
    percentRow ("amp.mids", "Drive Mids", 0.0f),
    percentRow ("amp.bit", "Drive Bit", 50.0f),
    familyRows::bipolar ("amp.tone", "Drive Tone"),
};

inline constexpr ParameterFamily glitchenFamily{"gln.", "Glitchen ", true, glitchenEngines, glitchenRows};

/** The Comp engine's seven parameters below the module's naming: "gln.cmp.attack", "Glitchen Comp Attack". */
void addCompressorFamily (ParameterLayout& layout, const ParameterNaming& moduleNaming);

// Modulation ----------------------------------------------------------------------------------------------------

inline constexpr std::array<EngineName, 6> modulationEngines{{
    {"tape.", "Tape"},
    {"trem.", "Tremolo"},
    {"chorus.", "Chorus"},
    {"phase.", "Phaser"},
    {"filter.", "Filter"},
    {"pitch.", "Pitch"},
}};

/** "trem.rate" and "filter.time" are positions that the engines read as a division or a free period
    (divisionBeats, periodFromNormalised with tremoloRateRange or filterTimeRange). */
inline constexpr std::array modulationRows{
    familyRows::on(),
    familyRows::engine (engineChoices<modulationEngines>, 1),
    familyRows::level(),
    familyRows::mix (40.0f),
    familyRows::tone(),
    percentRow ("tape.sat", "Tape Saturation", 35.0f),
    percentRow ("tape.flutter", "Tape Flutter", 25.0f),
    percentRow ("tape.wear", "Tape Wear", 30.0f),
    percentRow ("tape.noise", "Tape Noise", 0.0f),
    toggleRow ("tape.stereo", "Tape Stereo", true),
    percentRow ("trem.amount", "Tremolo Amount", 50.0f),
    realRow ("trem.rate", "Tremolo Rate", linearSpan (0.0f, 1.0f), 0.5f, valueText::tremoloRate),
    toggleRow ("trem.sync", "Tremolo Sync", false),
    percentRow ("trem.shape", "Tremolo Shape", 50.0f),
    percentRow ("trem.tube", "Tremolo Tube", 0.0f),
    realRow ("trem.attack", "Tremolo Attack", centredSpan (0.0f, 4.0f, 0.5f), 0.0f, valueText::seconds),
    realRow ("chorus.rate", "Chorus Rate", centredSpan (0.05f, 8.0f, 1.0f), 0.6f, valueText::frequency),
    percentRow ("chorus.depth", "Chorus Depth", 45.0f),
    realRow ("chorus.phase", "Chorus Phase", linearSpan (0.0f, 180.0f, 1.0f), 110.0f, valueText::degrees),
    realRow ("phase.rate", "Phaser Rate", centredSpan (0.03f, 8.0f, 1.0f), 0.35f, valueText::frequency),
    percentRow ("phase.depth", "Phaser Depth", 75.0f),
    percentRow ("filter.freq", "Filter Freq", 48.7f, valueText::filterFrequency),
    percentRow ("filter.q", "Filter Q", 58.0f),
    percentRow ("filter.range", "Filter Range", 61.0f),
    realRow ("filter.time", "Filter Time", linearSpan (0.0f, 1.0f, 0.0001f), 0.5f, valueText::filterTime),
    toggleRow ("filter.sync", "Filter Sync", false),
    choiceRow ("filter.wave", "Filter Wave", choiceList<familyRows::filterWaves>, 0),
    toggleRow ("filter.stereo", "Filter Stereo", false),
    realRow ("pitch.high", "Pitch High", madeSpan (modulation::pitchRange), -12.0f, valueText::semitones),
    realRow ("pitch.low", "Pitch Low", madeSpan (modulation::pitchRange), -12.0f, valueText::semitones),
    toggleRow ("pitch.link", "Pitch Link", true),
    choiceRow ("pitch.wave", "Pitch Wave", pitchWaveChoices, 0),
    choiceRow ("pitch.rate", "Pitch Rate", choiceList<familyRows::pitchRates>, 4),
};

inline constexpr ParameterFamily modulationFamily{"mod.", "Modulation ", false, modulationEngines, modulationRows};

// Reverb --------------------------------------------------------------------------------------------------------

/** The engine called Shimmer has the identifier part "space.". */
inline constexpr std::array<EngineName, 4> reverbEngines{{
    {"spring.", "Spring"},
    {"space.", "Shimmer"},
    {"studio.", "Studio"},
    {"simple.", "Simple"},
}};

inline constexpr std::array reverbRows{
    familyRows::on(),
    familyRows::engine (engineChoices<reverbEngines>, 2),
    familyRows::level(),
    familyRows::mix (30.0f),
    familyRows::tone(),
    // A default of 1.8 s would read back as 1.8000003 s from this skewed range.
    withSettledDefault (
        realRow ("spring.decay", "Spring Decay", centredSpan (0.4f, 5.0f, 2.2f), 1.8f, valueText::seconds)),
    percentRow ("spring.tension", "Spring Tension", 50.0f),
    familyRows::lowCut ("spring.locut", "Spring Low Cut", 60.0f),
    familyRows::highCut ("spring.hicut", "Spring High Cut", 6000.0f),
    withPrefixedName (toggleRow ("spring.amp", "Spring Amp", false)),
    realRow ("space.decay", "Shimmer Decay", linearSpan (4.0f, 10.0f), 8.0f, valueText::seconds),
    choiceRow ("space.octave", "Shimmer Octave", choiceList<familyRows::shimmerOctaves>, 2),
    familyRows::lowCut ("space.locut", "Shimmer Low Cut", 20.0f),
    familyRows::highCut ("space.hicut", "Shimmer High Cut", 20000.0f),
    percentRow ("space.damping", "Shimmer Damping", 50.0f),
    realRow ("studio.decay", "Studio Decay", centredSpan (0.5f, 8.0f, 2.0f), 3.0f, valueText::seconds),
    realRow ("studio.size", "Studio Size", linearSpan (0.5f, 1.5f), 1.0f, valueText::fractionPercent),
    realRow ("studio.predelay", "Studio Pre-delay", linearSpan (0.0f, 60.0f), 0.0f, valueText::milliseconds),
    percentRow ("studio.damping", "Studio Damping", 25.0f),
    familyRows::lowCut ("studio.locut", "Studio Low Cut", 20.0f),
    familyRows::highCut ("studio.hicut", "Studio High Cut", 20000.0f),
    withPrefixedName (percentRow ("simple.amount", "Simple Amount", 40.0f)),
};

inline constexpr ParameterFamily reverbFamily{"rev.", "Reverb ", false, reverbEngines, reverbRows};

// Band split ----------------------------------------------------------------------------------------------------

/** The five band controls of every engine: the wet mix of each band and the two crossovers. Their names follow the
    engine's band-split name ("Glitchen Ring Mod Low Band Mix", "Ring Mod Low Band Mix"). */
inline constexpr std::array bandSplitRows{
    realRow ("band.lo", "Low Band Mix", linearSpan (0.0f, 1.0f), 1.0f, valueText::bandMix),
    realRow ("band.mid", "Mid Band Mix", linearSpan (0.0f, 1.0f), 1.0f, valueText::bandMix),
    realRow ("band.hi", "High Band Mix", linearSpan (0.0f, 1.0f), 1.0f, valueText::bandMix),
    realRow ("split.lo", "Low/Mid Split", crossoverSpan, 250.0f, valueText::kiloHertz),
    realRow ("split.hi", "Mid/High Split", crossoverSpan, 2500.0f, valueText::kiloHertz),
};

/** One engine's five band controls: identifierPrefix + "band.lo" named bandSplitName + " Low Band Mix", ... */
void addBandMixParameters (ParameterLayout& layout, const juce::String& identifierPrefix,
                           const juce::String& bandSplitName);

/** The band controls of every engine of the family, engine by engine in module order. */
void addBandMixParameters (ParameterLayout& layout, const ParameterFamily& family, const ParameterNaming& moduleNaming);

// Adding in a product's order -----------------------------------------------------------------------------------

/** Adds the family's rows of these identifiers (below the family, without prefix) in the order given. */
void addParameters (ParameterLayout& layout, const ParameterFamily& family, const ParameterNaming& naming,
                    std::initializer_list<std::string_view> ids);
} // namespace qel::fx
