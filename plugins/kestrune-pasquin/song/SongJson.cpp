/*
 * Converts songs to JSON and back, and hashes them. Writing runs from songToVar through
 * patternToVar to one line of text. Reading runs from songFromJson to songFromVar, which fills a
 * fresh default song and overwrites the caller's song only at the end. The array readers share
 * forEachElement and leave entries beyond a short or missing array as they were, so a target must
 * hold its defaults before a reader runs. The fingerprint uses the same pattern writer, so its
 * rounding also decides which songs hash alike.
 */
#include "SongJson.h"

#include "shared/services/state/SafeParsing.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
namespace
{
    /** An object of the JSON text: the framework's value counts arrays as objects too. */
    bool isJsonObject (const juce::var& value) noexcept
    {
        return value.getDynamicObject() != nullptr && ! value.isArray();
    }

    // The float is widened before it is rounded, so 0.1f comes out as the double nearest to 0.1
    // and not as 0.10000000149.
    double threeDecimals (double x) noexcept
    {
        return std::round (x * 1000.0) / 1000.0;
    }

    template <typename Range, typename Convert>
    juce::var arrayOf (const Range& values, Convert convert)
    {
        juce::Array<juce::var> items;
        items.ensureStorageAllocated (static_cast<int> (values.size()));
        for (const auto& v : values)
            items.add (convert (v));
        return juce::var (std::move (items));
    }

    const auto asBool = [] (bool b) { return juce::var (b); };
    const auto asInt = [] (auto i) { return juce::var (static_cast<int> (i)); };
    const auto asRounded = [] (float f) { return juce::var (threeDecimals (static_cast<double> (f))); };

    /** Visits the first min(size, limit) elements of an array; nothing when the value is not an array. */
    template <typename Visit>
    void forEachElement (const juce::var& value, std::size_t limit, Visit visit)
    {
        if (const auto* items = value.getArray())
            for (int i = 0; i < std::min (items->size(), static_cast<int> (limit)); ++i)
                visit (static_cast<std::size_t> (i), items->getReference (i));
    }

    /** readNumber clamped, then rounded to an integer (halves to even). Clamping first keeps huge numbers from
        overflowing the rounding. */
    int readWhole (const juce::var& element, int current, int lower, int upper) noexcept
    {
        // For a ratchet with limits 1..4, 9 becomes 4, 2.5 becomes 2, and a string keeps the
        // current value.
        const float v = readNumber (element, static_cast<float> (current));
        return juce::roundToInt (std::clamp (v, static_cast<float> (lower), static_cast<float> (upper)));
    }

    // The limits must fit T, because the cast back does not check. The callers use 0..24 and 1..4
    // in unsigned bytes, -2..2 in signed bytes and 1..64 in 32 bits.
    template <typename T, std::size_t N>
    void readWholes (const juce::var& value, std::array<T, N>& target, int lower, int upper)
    {
        forEachElement (value, N,
                        [&] (std::size_t i, const juce::var& e)
                        { target[i] = static_cast<T> (readWhole (e, static_cast<int> (target[i]), lower, upper)); });
    }

    // An element that is not a finite number keeps the target's old value, which is then clamped
    // as well.
    template <std::size_t N>
    void readClamped (const juce::var& value, std::array<float, N>& target, float lower, float upper)
    {
        forEachElement (value, N,
                        [&] (std::size_t i, const juce::var& e)
                        { target[i] = std::clamp (readNumber (e, target[i]), lower, upper); });
    }

    // Unlike the number readers this has no fallback: each element goes through the value's own
    // conversion to bool, so a null turns a flag off and a non-zero number turns it on.
    template <std::size_t N>
    void readFlags (const juce::var& value, std::array<bool, N>& target)
    {
        forEachElement (value, N, [&] (std::size_t i, const juce::var& e) { target[i] = static_cast<bool> (e); });
    }

    // Accepts only a complete permutation of the lanes 0..7. It is collected in a local array, so
    // a list refused halfway leaves the order untouched.
    bool readOrder (const juce::var& value, LaneArray<std::uint8_t>& order)
    {
        const auto* items = value.getArray();
        if (items == nullptr || items->size() != numLanes)
            return false;
        LaneArray<std::uint8_t> read{};
        LaneArray<bool> seen{};
        for (int i = 0; i < numLanes; ++i)
        {
            const float f = readNumber (items->getReference (i), -1.0f);
            // Tested before rounding, so a huge number never reaches roundToInt; the negated form
            // refuses NaN too. The fallback -1 passes here and is refused below as a negative
            // lane, while 7.4 is accepted as lane 7.
            if (! (f > -1.5f && f < 7.5f))
                return false;
            const int lane = juce::roundToInt (f);
            if (lane < 0 || lane >= numLanes || seen[static_cast<std::size_t> (lane)])
                return false;
            seen[static_cast<std::size_t> (lane)] = true;
            read[static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (lane);
        }
        order = read;
        return true;
    }

    // The previous song supplies what the JSON leaves out: intervals without a weight element keep
    // their old weight, and without a weight array the old scale stays. A missing root does not
    // fall back this way but becomes 0.
    void readScale (const juce::var& scale, const Song& previous, Song& song)
    {
        std::array<float, numIntervals> w{};
        for (std::size_t i = 0; i < w.size(); ++i)
            w[i] = previous.inScale[i] ? previous.weight[i] : 0.0f;
        // An element that is present but not a number counts as 0, which takes its interval out of
        // the scale; only absent elements keep the previous weight.
        forEachElement (scale["weight"], w.size(),
                        [&] (std::size_t i, const juce::var& e)
                        { w[i] = std::clamp (readNumber (e, 0.0f), 0.0f, 16.0f); });

        const int r = juce::roundToInt (std::clamp (readNumber (scale["root"], 0.0f), -1.0e6f, 1.0e6f));

        // The root itself is always in the scale. With no positive weight of its own it gets 1.
        song.inScale[0] = true;
        song.weight[0] = w[0] > 0.0f ? w[0] : 1.0f;
        for (std::size_t i = 1; i < w.size(); ++i)
        {
            song.inScale[i] = w[i] > 0.0f;
            song.weight[i] = std::max (w[i], 0.0f);
        }
        // The remainder of a negative number is negative in C++, so 12 is added before the second
        // remainder: -1 gives 11, and 14 gives 2.
        song.root = ((r % 12) + 12) % 12;

        // Interval 0 is always set by now, so a size below 2 means that nothing else was. The
        // previous scale then returns together with its root, so the two stay matched.
        if (scaleSize (song.inScale) < 2)
        {
            song.inScale = previous.inScale;
            song.weight = previous.weight;
            song.root = previous.root;
        }
    }

    // Compares exactly: a single chance of 0.999 makes the answer false.
    bool allChanceValuesAreGates (const Song& song) noexcept
    {
        for (const auto& p : song.patterns)
            for (float c : p.chance)
                if (c != 0.0f && c != 1.0f)
                    return false;
        return true;
    }

    juce::var fingerprintObject (const Song& song)
    {
        juce::Array<juce::var> patterns;
        for (const auto& p : song.patterns)
        {
            auto reduced = patternToVar (p);
            if (auto* o = reduced.getDynamicObject())
            {
                // patternToVar has just built this object, so removing keys changes no one else's
                // copy. The lifts stay in and count towards the hash.
                o->removeProperty ("laneLocked");
                o->removeProperty ("stepLocked");
            }
            patterns.add (reduced);
        }
        juce::Array<juce::var> weights;
        // An interval outside the scale counts as 0 whatever weight it still stores. The rounding
        // is done in float and widened afterwards, so 0.1 enters as 0.10000000149 and not as
        // threeDecimals would give it; using that instead would change the fingerprints.
        for (std::size_t i = 0; i < song.weight.size(); ++i)
            weights.add (song.inScale[i]
                             ? juce::var (static_cast<double> (std::round (song.weight[i] * 1000.0f) / 1000.0f))
                             : juce::var (0.0));

        // The hash is taken over the text, so the key names and the order in which they are set
        // are part of it.
        auto* o = new juce::DynamicObject();
        o->setProperty ("patterns", patterns);
        o->setProperty ("weight", weights);
        o->setProperty ("cc", juce::Array<juce::var>{song.shown[cc1Lane], song.shown[cc2Lane]});
        return juce::var (o);
    }
} // namespace

float readNumber (const juce::var& value, float fallback) noexcept
{
    // The type is checked first because the value's own conversion would also turn a string such
    // as "5" into a number.
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return fallback;
    const double d = static_cast<double> (value);
    return std::isfinite (d) ? static_cast<float> (d) : fallback;
}

juce::var patternToVar (const Pattern& p)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("on", arrayOf (p.on, asBool));
    o->setProperty ("degree", arrayOf (p.degree, asInt));
    o->setProperty ("velocity", arrayOf (p.velocity, asRounded));
    o->setProperty ("length", arrayOf (p.length, asRounded));
    o->setProperty ("chance", arrayOf (p.chance, asRounded));
    o->setProperty ("octave", arrayOf (p.octave, asInt));
    o->setProperty ("ratchet", arrayOf (p.ratchet, asInt));
    o->setProperty ("cc1", arrayOf (p.cc1, asRounded));
    o->setProperty ("cc2", arrayOf (p.cc2, asRounded));
    o->setProperty ("lengths", arrayOf (p.lengths, asInt));
    o->setProperty ("lift", arrayOf (p.lift, asRounded));
    o->setProperty ("laneLocked", arrayOf (p.laneLocked, asBool));
    o->setProperty ("stepLocked",
                    arrayOf (p.stepLocked, [] (const StepArray<bool>& row) { return arrayOf (row, asBool); }));
    return juce::var (o);
}

// Every lane starts from clearPattern, so a missing key, which reads as an empty value, leaves
// that lane cleared. A value that is not an object gives the cleared pattern itself.
Pattern patternFromVar (const juce::var& value)
{
    Pattern p = clearPattern();
    if (! isJsonObject (value))
        return p;

    readFlags (value["on"], p.on);
    readWholes (value["degree"], p.degree, 0, maxDegree);
    readClamped (value["velocity"], p.velocity, 0.0f, 1.0f);
    readClamped (value["length"], p.length, 0.0f, 1.0f);
    readClamped (value["chance"], p.chance, 0.0f, 1.0f);
    readWholes (value["octave"], p.octave, minOctave, maxOctave);
    readWholes (value["ratchet"], p.ratchet, minRatchet, maxRatchet);
    readClamped (value["cc1"], p.cc1, 0.0f, 1.0f);
    readClamped (value["cc2"], p.cc2, 0.0f, 1.0f);
    readWholes (value["lengths"], p.lengths, 1, numSteps);
    readClamped (value["lift"], p.lift, -1.0f, 1.0f);
    readFlags (value["laneLocked"], p.laneLocked);
    forEachElement (value["stepLocked"], numLanes,
                    [&] (std::size_t lane, const juce::var& row) { readFlags (row, p.stepLocked[lane]); });
    return p;
}

juce::var songToVar (const Song& song, const juce::String& scaleName)
{
    juce::Array<juce::var> weights;
    // The inScale flags are not written; readScale derives them again from weights above 0. An
    // interval in the scale with weight 0 would therefore come back outside it, except the root,
    // which comes back with weight 1.
    for (std::size_t i = 0; i < song.weight.size(); ++i)
        weights.add (song.inScale[i] ? static_cast<double> (song.weight[i]) : 0.0);

    auto* scale = new juce::DynamicObject();
    scale->setProperty ("name", scaleName);
    scale->setProperty ("root", static_cast<int> (song.root));
    scale->setProperty ("weight", weights);

    auto* o = new juce::DynamicObject();
    o->setProperty ("scale", juce::var (scale));
    o->setProperty ("shown", arrayOf (song.shown, asBool));
    o->setProperty ("order", arrayOf (song.order, asInt));
    o->setProperty ("linked", song.linked);
    o->setProperty ("chanceGate", song.chanceGate);
    o->setProperty ("patterns", arrayOf (song.patterns, [] (const Pattern& p) { return patternToVar (p); }));
    return juce::var (o);
}

bool songFromVar (const juce::var& value, Song& song, juce::String& scaleName)
{
    if (! isJsonObject (value))
        return false;

    // Built apart from the caller's song, which is still needed below as the source of the
    // previous scale.
    Song read = defaultSong();
    forEachElement (value["patterns"], numPatterns,
                    [&] (std::size_t i, const juce::var& p) { read.patterns[i] = patternFromVar (p); });

    const auto& scale = value["scale"];
    readScale (scale, song, read);

    readFlags (value["shown"], read.shown);
    // The notes lane is shown whatever the JSON says.
    read.shown[notesLane] = true;

    if (! readOrder (value["order"], read.order))
        read.order = defaultSong().order;

    const auto& linked = value["linked"];
    read.linked = linked.isBool() && static_cast<bool> (linked);

    // Without a boolean here the gate mode is derived from the chances, so the patterns must have
    // been read already.
    const auto& gate = value["chanceGate"];
    read.chanceGate = gate.isBool() ? static_cast<bool> (gate) : allChanceValuesAreGates (read);

    song = read;
    // A missing name converts to an empty string and ends as "Custom".
    scaleName = scale["name"].toString().substring (0, maxScaleNameLength);
    if (scaleName.isEmpty())
        scaleName = "Custom";
    return true;
}

// songFingerprint hashes this text, so a change of format here changes the fingerprints too.
juce::String toSingleLineJson (const juce::var& value)
{
    return juce::JSON::toString (
        value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::singleLine).withMaxDecimalPlaces (15));
}

juce::String songToJson (const Song& song, const juce::String& scaleName)
{
    return toSingleLineJson (songToVar (song, scaleName));
}

bool songFromJson (const juce::String& text, Song& song, juce::String& scaleName)
{
    return songFromVar (qel::plugin::parseJsonSafely (text), song, scaleName);
}

juce::int64 songFingerprint (const Song& song)
{
    return toSingleLineJson (fingerprintObject (song)).hashCode64();
}

juce::int64 presetSongFingerprint (const juce::XmlElement& preset)
{
    // Starting from the default song makes the result depend on the preset alone: songFromVar
    // takes a missing scale from the song it is given.
    Song song = defaultSong();
    juce::String name;
    if (! songFromJson (preset.getStringAttribute ("pasquinSong"), song, name))
        song = defaultSong();
    return songFingerprint (song);
}
} // namespace qel::pasquin
