/*
 * Builds the plug-in's parameter list from rows declared here, for the global, delay, chain order
 * and EQ position controls, and from rows picked by name out of the shared Glitchen, modulation
 * and reverb families. createTalvikParameterLayout appends them in one fixed sequence, so a
 * family's rows are spread over several calls instead of standing together. The delay binding and
 * the page feed later find the parameters by the identifiers formed here.
 */
#include "layout/TalvikLayout.h"

#include "chain/ChainOrder.h"
#include "layout/TalvikIds.h"
#include "shared/engines/eq/EqParameters.h"

namespace qel::talvik
{
namespace
{
    using namespace fx;

    // The index counts, not the text: DelayBinding compares it with the delay line's mode numbers,
    // so the order has to agree with fx::ModDelayLine.
    inline constexpr std::array delayTypes{"Normal", "Wide", "Ping Pong"};
    inline constexpr std::array eqPositions{"Pre", "Post"};

    // A default position of 5/14 is the division row 5, "1/8", while the times are synced.
    constexpr float defaultDelayPosition = 5.0f / 14.0f;

    /** The delay section's rows below "dly.", every name below "Delay ". */
    inline constexpr std::array delayRows{
        toggleRow ("on", "On", true),
        realRow ("ltime", "Left Time", linearSpan (0.0f, 1.0f), defaultDelayPosition, valueText::delayTime),
        realRow ("rtime", "Right Time", linearSpan (0.0f, 1.0f), defaultDelayPosition, valueText::delayTime),
        toggleRow ("sync", "Sync L/R", true),
        toggleRow ("timeunit", "Time Unit", false),
        choiceRow ("dtype", "Type", choiceList<delayTypes>, 0),
        percentRow ("fb", "Feedback", 35.0f),
        levelRow ("level", "Level"),
        percentRow ("mix", "Mix", 35.0f),
        percentRow ("tape", "Wear", 0.0f),
        percentRow ("flutter", "Flutter", 0.0f),
        percentRow ("mod", "Drift", 0.0f),
        percentRow ("phaser", "Phaser", 0.0f),
        realRow ("locut", "Low Cut", centredSpan (20.0f, 1200.0f, 120.0f), 20.0f, valueText::kiloHertz),
        realRow ("hicut", "High Cut", centredSpan (1200.0f, 20000.0f, 4000.0f), 20000.0f, valueText::kiloHertz),
    };

    // These rows carry their full identifiers, hence the empty naming when they are added; the
    // delay rows above hold only the part after the prefix.
    inline constexpr std::array globalRows{
        realRow (ids::inputGain, "Input", linearSpan (-24.0f, 12.0f, 0.1f), 0.0f, valueText::decibels),
        realRow (ids::outputGain, "Output", linearSpan (-24.0f, 12.0f, 0.1f), 0.0f, valueText::decibels),
        toggleRow (ids::on, "On", true),
    };

    // Kept out of globalRows because it enters the layout later, between the reverb's spring and
    // studio rows.
    constexpr ParameterRow chainOrderRow = choiceRow (ids::chainOrder, "Chain Order", chainOrderChoices, 0);
    constexpr ParameterRow eqPositionRow = choiceRow (ids::eqPosition, "EQ Position", choiceList<eqPositions>, 0);
} // namespace

// Serves the family's own rows, its compressor and its band mix alike, so that all of them are
// named by one scheme.
ParameterNaming glitchenNaming()
{
    return glitchenFamily.sharedLayoutNaming();
}

ParameterNaming modulationNaming()
{
    return modulationFamily.sharedLayoutNaming();
}

ParameterNaming reverbNaming()
{
    return reverbFamily.sharedLayoutNaming();
}

// JUCE registers the parameters in the order of these calls, and a host may address them by index,
// so moving a call or inserting one shifts the parameters after it.
ParameterLayout createTalvikParameterLayout()
{
    ParameterLayout layout;
    const auto gln = glitchenNaming(), mod = modulationNaming(), rev = reverbNaming();

    addParameters (layout, globalRows, {});
    addParameters (layout, glitchenFamily, gln,
                   {"on", "engine", "level", "mix", "crush.bits", "crush.rate", "crush.lp", "crush.jitter", "ring.freq",
                    "ring.tweak", "ring.lp", "ring.rect", "ring.mode", "rust.grind", "rust.mode", "amp.drive",
                    "amp.mids", "amp.bit", "amp.tone"});
    addParameters (layout, modulationFamily, mod,
                   {"on",          "engine",       "level",       "mix",          "tape.sat",     "tape.flutter",
                    "tape.wear",   "tape.noise",   "tape.stereo", "trem.amount",  "trem.rate",    "trem.sync",
                    "trem.shape",  "trem.tube",    "chorus.rate", "chorus.depth", "chorus.phase", "phase.rate",
                    "phase.depth", "filter.freq",  "filter.q",    "filter.range", "filter.time",  "filter.sync",
                    "filter.wave", "filter.stereo"});
    // The prefixes turn the row "ltime" into "dly.ltime", which has to equal ids::delayLeftTime,
    // and its name into "Delay Left Time".
    addParameters (layout, delayRows, {"dly.", "Delay ", true});
    addParameters (layout, reverbFamily, rev,
                   {"on", "engine", "level", "mix", "space.decay", "space.octave", "space.locut", "space.hicut",
                    "space.damping", "spring.decay", "spring.tension", "spring.locut", "spring.hicut"});
    addParameter (layout, chainOrderRow, {});
    addParameters (
        layout, reverbFamily, rev,
        {"studio.decay", "studio.size", "studio.predelay", "studio.damping", "studio.locut", "studio.hicut"});
    // Each unit's tone stands apart from its other rows; moving it into the lists above would
    // shift the parameters in between.
    addParameters (layout, glitchenFamily, gln, {"tone"});
    addParameters (layout, modulationFamily, mod, {"tone"});
    addParameters (layout, reverbFamily, rev, {"tone"});
    addParameters (layout, reverbFamily, rev, {"simple.amount"});
    addParameters (layout, modulationFamily, mod, {"trem.attack"});
    addEqParameters (layout);
    addCompressorFamily (layout, gln);
    addParameters (layout, modulationFamily, mod,
                   {"pitch.high", "pitch.low", "pitch.link", "pitch.wave", "pitch.rate"});
    addBandMixParameters (layout, glitchenFamily, gln);
    addBandMixParameters (layout, modulationFamily, mod);
    addBandMixParameters (layout, reverbFamily, rev);
    addParameter (layout, eqPositionRow, {});
    // Last in the sequence, so a row appended after it leaves the earlier indices as they are.
    addParameters (layout, reverbFamily, rev, {"spring.amp"});
    return layout;
}
} // namespace qel::talvik
