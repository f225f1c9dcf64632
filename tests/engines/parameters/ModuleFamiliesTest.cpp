/*
 * Builds JUCE parameter layouts from the three module families and reads them back as a host
 * would, to pin counts, identifiers, names, ranges, defaults and texts. Two helper functions make
 * the layouts, one for a module's own rows and one for the band controls of all engines, and
 * LayoutHost attaches such a layout to a processor so that parameters can be looked up by
 * identifier. The first three tests therefore keep the band controls in a host of their own beside
 * the module hosts. The last test calls the adding functions directly, because it chooses rows,
 * order and naming itself.
 */
#include "shared/engines/parameters/ModuleFamilies.h"

#include "tests/support/BareProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

namespace
{
using namespace qel::fx;

/** The smallest processor that holds a parameter layout, so that the parameters can be read as a host reads them. */
class LayoutHost final : public kestrune::test::BareProcessor
{
public:
    // Taken by value and moved on, because a ParameterLayout owns its parameters and cannot be
    // copied. The state's constructor hands them to this processor.
    explicit LayoutHost (ParameterLayout layout)
        : state (*this, nullptr, "PARAMETERS", std::move (layout))
    {
    }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* found = state.getParameter (id);
        // An unknown identifier throws with its name in the message, so a misspelt row ends the
        // test instead of dereferencing null.
        if (found == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *found;
    }

    // Keeps the order in which the layout added its parameters, which the order checks below
    // depend on.
    std::vector<juce::String> identifiers() const
    {
        std::vector<juce::String> ids;
        for (auto* p : getParameters())
            ids.push_back (dynamic_cast<juce::RangedAudioParameter&> (*p).getParameterID());
        return ids;
    }

    const juce::String getName() const override { return "Layout"; }

    juce::AudioProcessorValueTreeState state;
};

// The order matters: the expected counts are paired with it by index, and it decides which
// identifiers come first and last among the band controls.
const ParameterFamily* const families[] = {&glitchenFamily, &modulationFamily, &reverbFamily};

/** One module's rows as a multi-module layout names them, the compressor's included. */
ParameterLayout sharedLayoutRows (const ParameterFamily& family)
{
    ParameterLayout layout;
    const auto naming = family.sharedLayoutNaming();
    addParameters (layout, family.rows, naming);
    // The compressor's rows come from a call of their own. The family is recognised by address, so
    // a copy of glitchenFamily passed in here would be built without them.
    if (&family == &glitchenFamily)
        addCompressorFamily (layout, naming);
    return layout;
}

ParameterLayout sharedLayoutBandSplits()
{
    ParameterLayout layout;
    for (const auto* family : families)
        addBandMixParameters (layout, *family, family->sharedLayoutNaming());
    return layout;
}

TEST (ModuleFamilies, EachModuleHasItsCountOfParametersAndEveryEngineItsFiveBandControls)
{
    const int expected[] = {27, 33, 22}; // Glitchen with its compressor, modulation, reverb
    // One set collects the identifiers of all modules and, further down, of the band controls, so
    // a duplicate between any two of these layouts fails too.
    std::set<juce::String> ids;
    for (size_t f = 0; f < std::size (families); ++f)
    {
        LayoutHost host (sharedLayoutRows (*families[f]));
        EXPECT_EQ (host.getParameters().size(), expected[f]) << families[f]->identifierPrefix;
        for (const auto& id : host.identifiers())
            EXPECT_TRUE (ids.insert (id).second) << id;
    }

    LayoutHost bands (sharedLayoutBandSplits());
    // The engine choices run 0 to 4, 0 to 5 and 0 to 3, hence 5 + 6 + 4 = 15 engines.
    EXPECT_EQ (bands.getParameters().size(), 75); // 15 engines, five each, engine by engine
    const auto bandIds = bands.identifiers();
    // With five controls per engine, index 0 starts the first engine and index 5 the second.
    // Together with the last entry this shows that an engine's controls stay together, from the
    // low band mix to the high split.
    EXPECT_EQ (bandIds.front(), "gln.ring.band.lo");
    EXPECT_EQ (bandIds[5], "gln.crush.band.lo");
    EXPECT_EQ (bandIds.back(), "rev.simple.split.hi");
    for (const auto& id : bandIds)
        EXPECT_TRUE (ids.insert (id).second) << id;
}

TEST (ModuleFamilies, RowsHaveTheNamesRangesDefaultsAndTextsOfTheMultiEffectLayout)
{
    // Marks a row without a centre to check. NaN compares unequal even to itself, so the loop has
    // to ask std::isnan.
    const float linear = std::nanf ("");
    struct Row
    {
        const char* id;
        const char* name;
        // An interval of 0 means a continuous range; 1 is used for switches, choices and whole
        // steps.
        float start, end, interval;
        float centre; // the value at the middle of the travel, for the skewed ranges
        // In the parameter's own unit, not normalised. The check allows 1e-6 up to a magnitude of
        // 1 and scales above it: 0.006 for a default of 6000.
        float defaultValue;
        // Null leaves the text unchecked, as for the compressor's attack.
        const char* defaultText;
    };
    // Some knobs store a position but show another quantity: "gln.ring.lp" holds 60 of 100 and
    // reads "9204 Hz". "mod.trem.rate" and "mod.filter.time" both read "1/4T" at 0.5 although
    // their rows run in opposite directions, because that is the middle one of 15 rows.
    const Row rows[] = {
        {"gln.on", "Glitchen On", 0, 1, 1, linear, 1, "On"},
        {"gln.engine", "Glitchen Engine", 0, 4, 1, linear, 0, "Ring Mod"},
        {"gln.level", "Glitchen Level", -12, 12, 0.1f, linear, 0, "0.0 dB"},
        {"gln.mix", "Glitchen Mix", 0, 100, 0.1f, linear, 50, "50 %"},
        {"gln.tone", "Glitchen Tone", -100, 100, 0.1f, linear, 0, "0 %"},
        {"gln.ring.freq", "Glitchen Ring Freq", 0, 100, 0.1f, linear, 40, "136 Hz"},
        {"gln.ring.lp", "Glitchen Ring High Cut", 0, 100, 0.1f, linear, 60, "9204 Hz"},
        {"gln.ring.rect", "Glitchen Ring Rectify", -100, 100, 0.1f, linear, 0, "0 %"},
        {"gln.ring.mode", "Glitchen Ring Mode", 0, 1, 1, linear, 0, "Wobble"},
        {"gln.crush.bits", "Glitchen Crasher Bits", 0, 100, 0.1f, linear, 35, "35 %"},
        {"gln.rust.mode", "Glitchen Rust Mode", 0, 1, 1, linear, 0, "Oxide"},
        {"gln.amp.drive", "Glitchen Drive Gain", 0, 100, 0.1f, linear, 35, "35 %"},
        {"gln.amp.tone", "Glitchen Drive Tone", -100, 100, 0.1f, linear, 0, "0 %"},
        {"gln.cmp.attack", "Glitchen Comp Attack", 0.01f, 900, 0, 6, 2, nullptr},
        {"gln.cmp.automakeup", "Glitchen Comp Auto Makeup", 0, 1, 1, linear, 0, "Off"},
        {"mod.on", "Modulation On", 0, 1, 1, linear, 1, "On"},
        {"mod.engine", "Modulation Engine", 0, 5, 1, linear, 1, "Tremolo"},
        {"mod.mix", "Modulation Mix", 0, 100, 0.1f, linear, 40, "40 %"},
        {"mod.tape.sat", "Tape Saturation", 0, 100, 0.1f, linear, 35, "35 %"},
        {"mod.tape.stereo", "Tape Stereo", 0, 1, 1, linear, 1, "On"},
        {"mod.trem.rate", "Tremolo Rate", 0, 1, 0, linear, 0.5f, "1/4T"},
        {"mod.trem.sync", "Tremolo Sync", 0, 1, 1, linear, 0, "Off"},
        {"mod.trem.attack", "Tremolo Attack", 0, 4, 0, 0.5f, 0, "0 ms"},
        {"mod.chorus.rate", "Chorus Rate", 0.05f, 8, 0, 1, 0.6f, "0.60 Hz"},
        {"mod.chorus.phase", "Chorus Phase", 0, 180, 1, linear, 110, "110\xc2\xb0"},
        {"mod.phase.rate", "Phaser Rate", 0.03f, 8, 0, 1, 0.35f, "0.35 Hz"},
        {"mod.filter.freq", "Filter Freq", 0, 100, 0.1f, linear, 48.7f, "644 Hz"},
        {"mod.filter.time", "Filter Time", 0, 1, 0.0001f, linear, 0.5f, "1/4T"},
        {"mod.filter.wave", "Filter Wave", 0, 2, 1, linear, 0, "Triangle"},
        {"mod.pitch.high", "Pitch High", -24, 24, 0, linear, -12, "-1 oct"},
        {"mod.pitch.link", "Pitch Link", 0, 1, 1, linear, 1, "On"},
        {"mod.pitch.wave", "Pitch Wave", 0, 23, 1, linear, 0, "Basic - Sine"},
        {"mod.pitch.rate", "Pitch Rate", 0, 7, 1, linear, 4, "1 Bar"},
        {"rev.engine", "Reverb Engine", 0, 3, 1, linear, 2, "Studio"},
        {"rev.level", "Reverb Level", -12, 12, 0.1f, linear, 0, "0.0 dB"},
        {"rev.spring.decay", "Spring Decay", 0.4f, 5, 0, 2.2f, 1.8f, "1.80 s"},
        {"rev.spring.locut", "Spring Low Cut", 20, 800, 0, 180, 60, "60 Hz"},
        {"rev.spring.hicut", "Spring High Cut", 1000, 20000, 0, 6000, 6000, "6.0 kHz"},
        {"rev.spring.amp", "Reverb Spring Amp", 0, 1, 1, linear, 0, "Off"},
        {"rev.space.decay", "Shimmer Decay", 4, 10, 0, linear, 8, "8.00 s"},
        {"rev.space.octave", "Shimmer Octave", 0, 2, 1, linear, 2, "+1 Oct"},
        {"rev.space.hicut", "Shimmer High Cut", 1000, 20000, 0, 6000, 20000, "20.0 kHz"},
        {"rev.studio.decay", "Studio Decay", 0.5f, 8, 0, 2, 3, "3.00 s"},
        {"rev.studio.size", "Studio Size", 0.5f, 1.5f, 0, linear, 1, "100 %"},
        {"rev.studio.predelay", "Studio Pre-delay", 0, 60, 0, linear, 0, "0 ms"},
        {"rev.simple.amount", "Reverb Simple Amount", 0, 100, 0.1f, linear, 40, "40 %"},
        {"gln.ring.band.lo", "Glitchen Ring Mod Low Band Mix", 0, 1, 0, linear, 1, "100 %"},
        {"mod.pitch.split.lo", "Modulation Pitch Low/Mid Split", 40, 12000, 0, 693, 250, "250 Hz"},
        {"rev.space.split.hi", "Reverb Shimmer Mid/High Split", 40, 12000, 0, 693, 2500, "2.5 kHz"},
    };

    LayoutHost glitchen (sharedLayoutRows (glitchenFamily));
    LayoutHost modulation (sharedLayoutRows (modulationFamily));
    LayoutHost reverb (sharedLayoutRows (reverbFamily));
    LayoutHost bands (sharedLayoutBandSplits());
    for (const auto& row : rows)
    {
        const std::string_view id (row.id);
        // Band and split identifiers must be tested first: "gln.ring.band.lo" also starts with
        // "gln.", but exists only in the bands host. Whatever matches no case goes to reverb,
        // where an unknown identifier throws.
        auto& host = id.find (".band.") != id.npos || id.find (".split.") != id.npos ? bands
                     : id.starts_with ("gln.")                                       ? glitchen
                     : id.starts_with ("mod.")                                       ? modulation
                                                                                     : reverb;
        auto& parameter = host.parameter (row.id);
        const auto& range = parameter.getNormalisableRange();
        // Adds the identifier to every failure message of this pass, since the checks below do not
        // print it themselves.
        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter.getName (64), row.name);
        EXPECT_EQ (parameter.getVersionHint(), 1);
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        if (! std::isnan (row.centre))
        {
            // The tolerance is relative and tight: for a centre of 693 it is about 0.007, so the
            // geometric mean of 40 and 12000, about 692.8, would not pass.
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), row.centre, row.centre * 1e-5f);
        }
        // Skewed ranges read some defaults back a few float steps away (6000 Hz as 5999.9995 Hz).
        EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getDefaultValue()), row.defaultValue,
                     1e-6f * std::max (1.0f, std::abs (row.defaultValue)));
        if (row.defaultText != nullptr)
        {
            // Nothing has been set yet, so the current value is the default. The expected text is
            // decoded as UTF-8 for the two-byte degree sign in "mod.chorus.phase".
            EXPECT_EQ (parameter.getCurrentValueAsText(), juce::String::fromUTF8 (row.defaultText));
        }
    }

    // The engine choice stores the module's engine index.
    const auto choiceAt = [] (LayoutHost& host, const char* id, int index)
    { return dynamic_cast<juce::AudioParameterChoice&> (host.parameter (id)).choices[index]; };
    // Indexing a StringArray past its end gives an empty string, so a missing choice shows up as a
    // mismatch and not as a crash.
    EXPECT_EQ (choiceAt (glitchen, "gln.engine", 3), "Drive");
    EXPECT_EQ (choiceAt (modulation, "mod.engine", 5), "Pitch");
    EXPECT_EQ (choiceAt (reverb, "rev.engine", 1), "Shimmer");
    EXPECT_EQ (choiceAt (modulation, "mod.pitch.wave", 23), "Experimental - Saw Burst");
    EXPECT_EQ (choiceAt (modulation, "mod.pitch.wave", 6), "Glide - Rise & Hold");

    // The spring decay's default is the value that its range reads back, so a new parameter reads exactly it.
    auto& springDecay = dynamic_cast<juce::AudioParameterFloat&> (reverb.parameter ("rev.spring.decay"));
    // AudioParameterFloat keeps getValue private; through the base class it is public, as a host
    // calls it.
    const juce::AudioProcessorParameter& hostView = springDecay;
    // Compared exactly on purpose: the normalised value converted back must equal the stored float
    // bit for bit.
    EXPECT_EQ (springDecay.convertFrom0to1 (hostView.getValue()), springDecay.get());
}

TEST (ModuleFamilies, TypedTextsReachTheParametersInTheirOwnUnits)
{
    LayoutHost modulation (sharedLayoutRows (modulationFamily));
    LayoutHost bands (sharedLayoutBandSplits());
    // Only parses: the text becomes a normalised value and then one in the parameter's unit, while
    // the parameter itself keeps its value. The checks can therefore share hosts in any order.
    const auto typed = [] (LayoutHost& host, const char* id, const char* text)
    {
        const auto& parameter = host.parameter (id);
        return parameter.convertFrom0to1 (parameter.getValueForText (juce::String::fromUTF8 (text)));
    };
    EXPECT_NEAR (typed (bands, "gln.amp.split.lo", "1.5 kHz"), 1500, 0.1f);
    // A bare number for a band mix is a percentage, so 25 becomes 0.25 of the 0 to 1 range.
    EXPECT_NEAR (typed (bands, "gln.amp.band.mid", "25"), 0.25f, 1e-6f);
    EXPECT_NEAR (typed (modulation, "mod.trem.attack", "400 ms"), 0.4f, 1e-5f);
    EXPECT_NEAR (typed (modulation, "mod.trem.rate", "1/32"), 1, 1e-6f);
    // The unit is semitones, so an octave is 12.
    EXPECT_NEAR (typed (modulation, "mod.pitch.low", "+1 oct"), 12, 1e-6f);
    EXPECT_NEAR (typed (modulation, "mod.pitch.low", "-7 st"), -7, 1e-6f);
}

TEST (ModuleFamilies, ProductsAddTheSameRowsInTheirOwnOrderAndNames)
{
    // Where the modules share one layout: prefixed, in the order that the product lists.
    ParameterLayout shared;
    // The list names rows without their prefix; the naming adds "gln." to each.
    addParameters (shared, glitchenFamily, glitchenFamily.sharedLayoutNaming(),
                   {"on", "engine", "level", "mix", "crush.bits", "ring.freq"});
    LayoutHost multi (std::move (shared));
    const std::vector<juce::String> sharedOrder{"gln.on",  "gln.engine",     "gln.level",
                                                "gln.mix", "gln.crush.bits", "gln.ring.freq"};
    // Comparing whole vectors checks order, count and prefixes at once.
    EXPECT_EQ (multi.identifiers(), sharedOrder);

    // A single-effect plug-in: no prefixes, its own order, and a text of its own where it has one.
    const ParameterNaming own;
    ParameterLayout single;
    addParameters (single, glitchenFamily, own, {"on", "engine", "mix", "ring.lp"});
    // Without prefixes nothing keeps two families apart, so reverb adds only identifiers that
    // Glitchen has not used; its own "on" or "engine" would collide.
    addParameters (single, reverbFamily, own, {"spring.amp", "simple.amount"});
    // Changes only the text: the row keeps its default of 35, which now reads "35 ms" and not "35
    // %". The result of findRow is dereferenced directly, so the row must exist.
    addParameter (single, withText (*findRow (glitchenFamily.rows, "crush.bits"), {msText, nullptr}), own);
    addCompressorFamily (single, own);
    // Here the identifier and name prefixes are passed as plain strings, giving "ring.band.lo"
    // where the shared layout has "gln.ring.band.lo".
    addBandMixParameters (single, "ring.", "Ring Mod");
    LayoutHost product (std::move (single));

    // The module's name is gone as well: "Reverb Spring Amp" in the shared layout is "Spring Amp"
    // here.
    const std::pair<const char*, const char*> names[] = {
        {"on", "On"},
        {"engine", "Engine"},
        {"mix", "Mix"},
        {"ring.lp", "Ring High Cut"},
        {"spring.amp", "Spring Amp"},
        {"simple.amount", "Simple Amount"},
        {"cmp.attack", "Comp Attack"},
        {"ring.band.lo", "Ring Mod Low Band Mix"},
        {"ring.split.hi", "Ring Mod Mid/High Split"},
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ (product.parameter (id).getName (64), name) << id;
    EXPECT_EQ (product.parameter ("crush.bits").getCurrentValueAsText(), "35 ms");
}
} // namespace
