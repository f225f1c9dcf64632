/*
 * Declares the equaliser's controls to a parameter layout and carries their live values into an
 * EqSection. The tables at the top are matched by index to the section's bands or to EqBand::Type,
 * so their order matters as much as their contents. Binding looks each parameter up by its string
 * ID once and keeps a pointer, which leaves only atomic loads and plain assignments for the work
 * before a block. The layout has to hold the parameters before anything is bound, because an ID
 * that is not found is replaced by a constant 0.
 */
#include "shared/engines/eq/EqParameters.h"

#include "shared/engines/eq/EqSection.h"
#include "shared/engines/parameters/ParameterRanges.h"
#include "shared/engines/parameters/ValueTexts.h"

namespace qel::fx
{
namespace
{
    constexpr int parameterVersion = 1;
    constexpr int numBands = EqSection::numAdvancedBands;

    struct BandDefault
    {
        int type;
        float hz;
        bool on;
    };

    // Indexed by advanced band, counting from 0. Every band's gain defaults to 0 dB, so the
    // shelves and bells can start on without changing the sound; a cut acts at any gain, and the
    // two cuts start off.
    constexpr std::array<BandDefault, numBands> bandDefaults{{
        {EqBand::lowCut48, 40.0f, false},
        {EqBand::lowShelf, 100.0f, true},
        {EqBand::bell, 250.0f, true},
        {EqBand::bell, 600.0f, true},
        {EqBand::bell, 1500.0f, true},
        {EqBand::bell, 3500.0f, true},
        {EqBand::highShelf, 8000.0f, true},
        {EqBand::highCut48, 16000.0f, false},
    }};

    // The simple mode's fixed shapes; the three gains come from "eq.low", "eq.mid" and "eq.high".
    struct SimpleShape
    {
        int type;
        float hz;
        float q;
    };

    // In the order low, mid, high, which applyTo relies on twice: for the section's bands from
    // simpleLow upwards and for its own array of gains.
    constexpr std::array<SimpleShape, 3> simpleShapes{{
        {EqBand::lowShelf, 250.0f, 0.71f},
        {EqBand::bell, 790.0f, 0.5f},
        {EqBand::highShelf, 2500.0f, 0.71f},
    }};

    constexpr float defaultQ = 0.71f;
    constexpr float switchThreshold = 0.5f;

    // The order must stay that of EqBand::Type, because applyTo uses the choice's index directly
    // as the band's type.
    const juce::StringArray& typeNames()
    {
        static const juce::StringArray names{"Low Cut 48", "Low Cut 12", "Low Shelf",   "Bell",
                                             "Notch",      "High Shelf", "High Cut 12", "High Cut 48"};
        return names;
    }

    juce::NormalisableRange<float> gainRange()
    {
        return {-15.0f, 15.0f, 0.1f};
    }

    juce::NormalisableRange<float> qRange()
    {
        juce::NormalisableRange<float> range (0.1f, 18.0f, 0.01f);
        // Puts a Q of 1 at the middle of the control's travel. The skew comes to ln 0.5 / ln (0.9
        // / 17.9), about 0.23, which gives the low values more room.
        range.setSkewForCentre (1.0f);
        return range;
    }

    juce::ParameterID idOf (const juce::String& id)
    {
        return {id, parameterVersion};
    }

    [[nodiscard]] float read (const std::atomic<float>* value) noexcept
    {
        // Relaxed order is enough because no other data is published through these values. Each is
        // loaded on its own, so one block may combine settings changed at slightly different
        // moments.
        return value->load (std::memory_order_relaxed);
    }

    [[nodiscard]] bool isOn (const std::atomic<float>* value) noexcept
    {
        return read (value) > switchThreshold;
    }

    /** A choice index: the value's integer part, within 0..last; a value that is not a number is index 0. */
    [[nodiscard]] int choiceIndex (const std::atomic<float>* value, int last) noexcept
    {
        const float v = read (value);
        // Written as a negation so that NaN, which fails every comparison, takes this branch along
        // with the negative values.
        if (! (v >= 0.0f))
            return 0;
        // The limit is tested before the cast, since converting a float beyond the range of int is
        // undefined. With last = 7, 2.9 gives 2 and 7.6 gives 7.
        return v >= static_cast<float> (last) ? last : static_cast<int> (v);
    }

    /** The value's integer part is n (a choice read without clamping, so 2.3 is not 1). */
    [[nodiscard]] bool truncatesTo (const std::atomic<float>* value, int n) noexcept
    {
        const float v = read (value);
        return v >= static_cast<float> (n) && v < static_cast<float> (n + 1);
    }

    // Has static storage, so a pointer to it stays valid for as long as any EqParameters may read
    // it.
    const std::atomic<float> missingValue{0.0f};
} // namespace

juce::String eqBandId (int bandIndex, const char* controlWord)
{
    return "eq.b" + juce::String (bandIndex + 1) + "." + controlWord;
}

void addEqParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf ("eq.on"), "EQ On", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf ("eq.mode"), "EQ Mode",
                                                              juce::StringArray{"Simple", "Advanced"}, 0));

    const auto addGain = [&layout] (const juce::String& id, const juce::String& name)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (id), name, gainRange(), 0.0f,
                                                                 floatAttributes (valueText::decibels)));
    };
    addGain ("eq.low", "EQ Low");
    addGain ("eq.mid", "EQ Mid");
    addGain ("eq.high", "EQ High");

    // 632 Hz is close to the geometric mean of the two ends, sqrt (20 * 20000) = 632.5.
    const auto frequencyRange = centredRange (20.0f, 20000.0f, 632.0f);
    const float qDefault = settleDefault (qRange(), defaultQ);

    for (int i = 0; i < numBands; ++i)
    {
        // Bands count from 0 here but from 1 in names and IDs: i = 0 gives "EQ 1 Freq" and
        // "eq.b1.freq".
        const auto& defaults = bandDefaults[static_cast<std::size_t> (i)];
        const juce::String name = "EQ " + juce::String (i + 1) + " ";

        layout.add (std::make_unique<juce::AudioParameterBool> (idOf (eqBandId (i, "on")), name + "On", defaults.on));
        layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (eqBandId (i, "type")), name + "Type",
                                                                  typeNames(), defaults.type));
        layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (eqBandId (i, "freq")), name + "Freq",
                                                                 frequencyRange, defaults.hz,
                                                                 floatAttributes (valueText::eqFrequency)));
        addGain (eqBandId (i, "gain"), name + "Gain");
        layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (eqBandId (i, "q")), name + "Q", qRange(),
                                                                 qDefault, floatAttributes (valueText::q)));
    }
}

// The pointer belongs to the state, which must therefore outlive this object. Only "eq.pos" may be
// absent without an assertion, as addEqParameters does not declare it.
EqParameters::Value EqParameters::bind (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    const auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr || id == "eq.pos"); // the owner's layout must declare every EQ parameter
    return value != nullptr ? value : &missingValue;
}

EqParameters::EqParameters (const juce::AudioProcessorValueTreeState& state)
    : on (bind (state, "eq.on"))
    , mode (bind (state, "eq.mode"))
    , low (bind (state, "eq.low"))
    , mid (bind (state, "eq.mid"))
    , high (bind (state, "eq.high"))
    , position (bind (state, "eq.pos"))
{
    // The member array has a fixed size of eight, so numAdvancedBands must not grow beyond it.
    for (int i = 0; i < numBands; ++i)
        bands[static_cast<std::size_t> (i)] = {bind (state, eqBandId (i, "on")), bind (state, eqBandId (i, "type")),
                                               bind (state, eqBandId (i, "freq")), bind (state, eqBandId (i, "gain")),
                                               bind (state, eqBandId (i, "q"))};
}

bool EqParameters::isPost() const noexcept
{
    // A missing "eq.pos" reads as 0 and so means that the EQ is not post.
    return truncatesTo (position, 1);
}

void EqParameters::applyTo (EqSection& section, bool active) const noexcept
{
    const bool enabled = active && isOn (on);
    // Any mode value outside 1 up to but not including 2 counts as simple.
    const bool advanced = truncatesTo (mode, 1);

    const std::array<Value, 3> simpleGains{low, mid, high};
    for (std::size_t i = 0; i < simpleShapes.size(); ++i)
    {
        auto& band = section.bands[static_cast<std::size_t> (EqSection::simpleLow) + i];
        band.type = simpleShapes[i].type;
        band.frequency = simpleShapes[i].hz;
        band.gain = read (simpleGains[i]);
        band.q = simpleShapes[i].q;
        // The two groups' switches exclude each other, so a change of mode turns one group off and
        // the other on in the same call. The remaining settings are written even for bands that
        // are off.
        band.on = enabled && ! advanced;
    }

    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        const auto& values = bands[i];
        auto& band = section.bands[static_cast<std::size_t> (EqSection::firstAdvancedBand) + i];
        // Clamped to the last enumerator, so the band never receives a number outside
        // EqBand::Type.
        band.type = choiceIndex (values.type, EqBand::highCut48);
        band.frequency = read (values.frequency);
        band.gain = read (values.gain);
        band.q = read (values.q);
        band.on = enabled && advanced && isOn (values.on);
    }
}
} // namespace qel::fx
