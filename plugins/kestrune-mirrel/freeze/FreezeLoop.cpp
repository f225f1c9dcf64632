/*
 * Packs a frozen loop into an XML child of the plug-in state and unpacks it again, treating what
 * it reads as possibly damaged. Sizes travel as attributes; spawn records, ring, envelope and
 * classes follow one another in a single zlib stream without separators, so writer and reader must
 * agree on field order and widths. Both sides apply the same limits on rate and sizes. A restore
 * takes the child out of the state, decodes it and, where the rates differ, has
 * GrainEngine::restoreFreezeLoop convert the loop.
 */
#include "plugins/kestrune-mirrel/freeze/FreezeLoop.h"

#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qel::mirrel
{
namespace
{
    const juce::Identifier tag ("FreezeLoop");
    // Bytes per stored spawn: five 4-byte integers, two flag bytes, a 4-byte float and three
    // 8-byte doubles, 20 + 2 + 4 + 24 = 50. Changing a field in the writer means changing this
    // total and the offsets in readFromState with it.
    constexpr int recordBytes = 50;
    // Limits what a stored size can make the reader allocate, yet leaves room for the longest ring
    // restoreFreezeLoop builds: at 400000 Hz that is 4 + 10.5 * 400000 = 4200004 samples.
    constexpr int largestBuffer = 5000000;
    constexpr float largestSample = 64.0f;

    template <typename T>
    void put (juce::OutputStream& out, T value)
    {
        // Little-endian whatever the machine: the payload travels between systems.
        unsigned char bytes[sizeof (T)];
        std::memcpy (bytes, &value, sizeof (T));
        if constexpr (sizeof (T) > 1)
            if (juce::ByteOrder::isBigEndian())
                std::reverse (std::begin (bytes), std::end (bytes));
        out.write (bytes, sizeof (T));
    }

    // Copies the bytes out first because fields lie at unaligned offsets in a record, such as a
    // double at 26. The copy also lets a caller decode a float over its own storage.
    template <typename T>
    T take (const unsigned char* bytes)
    {
        unsigned char copy[sizeof (T)];
        std::memcpy (copy, bytes, sizeof (T));
        if constexpr (sizeof (T) > 1)
            if (juce::ByteOrder::isBigEndian())
                std::reverse (std::begin (copy), std::end (copy));
        T value;
        std::memcpy (&value, copy, sizeof (T));
        return value;
    }

    // A stream may hand over fewer bytes than asked, so this repeats until count is reached. An
    // end or error before that gives false, and a truncated payload is refused as a whole.
    bool readExactly (juce::InputStream& in, void* destination, size_t count)
    {
        auto* bytes = static_cast<char*> (destination);
        size_t done = 0;
        while (done < count)
        {
            const int got = in.read (bytes + done, static_cast<int> (std::min<size_t> (count - done, 1 << 20)));
            if (got <= 0)
                return false;
            done += static_cast<size_t> (got);
        }
        return true;
    }

    double finiteOr (double x, double fallback)
    {
        return std::isfinite (x) ? x : fallback;
    }
} // namespace

std::unique_ptr<juce::XmlElement> FreezeLoop::writeToState (const FreezeLoop& loop, double anchorBeat)
{
    // A loop that readFromState would refuse is not written at all.
    const auto envSize = loop.envelope.size();
    // The finite test is needed because NaN would pass both range comparisons. The vector sizes
    // must match exactly, since the reader works out its byte counts from the attributes alone.
    if (! std::isfinite (loop.sampleRate) || loop.sampleRate < lowestRate || loop.sampleRate > highestRate ||
        loop.bufferSize < 1 || loop.bufferSize > largestBuffer || loop.buffer.size() != size_t (loop.bufferSize) ||
        envSize == 0 || envSize > size_t (loop.bufferSize) || loop.classes.size() != envSize || loop.length <= 0 ||
        loop.length > loop.bufferSize || loop.spawns.size() > size_t (maximumSpawns))
        return nullptr;
    juce::MemoryOutputStream packed;
    {
        constexpr int zlibWindowBits = 15; // zlib header and Adler-32 trailer, no gzip wrapper
        juce::GZIPCompressorOutputStream zlib (packed, 6, zlibWindowBits);
        for (const auto& s : loop.spawns)
        {
            put (zlib, static_cast<std::int32_t> (s.time));
            put (zlib, s.randomState);
            put (zlib, s.writeIndex);
            put (zlib, s.onsetIndex);
            put (zlib, s.sinceOnset);
            put (zlib, static_cast<std::uint8_t> (s.onsetPending ? 1 : 0));
            put (zlib, static_cast<std::uint8_t> (s.synced ? 1 : 0));
            put (zlib, s.inputLevel);
            put (zlib, s.modPhase);
            put (zlib, s.stretchOffset);
            put (zlib, s.beat);
        }
        for (float x : loop.buffer)
            put (zlib, x);
        for (float x : loop.envelope)
            put (zlib, x);
        for (auto c : loop.classes)
            put (zlib, c);
        // Flushing ends the zlib stream, so nothing can be written after it, and packed is
        // complete only from here.
        zlib.flush();
    }

    auto element = std::make_unique<juce::XmlElement> (tag);
    element->setAttribute ("version", "1");
    element->setAttribute ("sampleRate", loop.sampleRate);
    element->setAttribute ("bufferSize", static_cast<int> (loop.bufferSize));
    element->setAttribute ("envSize", static_cast<int> (loop.envelope.size()));
    element->setAttribute ("length", static_cast<int> (loop.length));
    // Despite its name this attribute holds the anchor in beats, or -1 for none, not the loop's
    // playing position in samples.
    element->setAttribute ("phase", anchorBeat);
    element->setAttribute ("spawns", static_cast<int> (loop.spawns.size()));
    element->setAttribute ("data", packed.getMemoryBlock().toBase64Encoding());
    return element;
}

// Decodes into a local loop and assigns the results last, so a refused element leaves out and
// anchorBeat as they were.
bool FreezeLoop::readFromState (const juce::XmlElement& element, FreezeLoop& out, double& anchorBeat)
{
    if (! element.hasTagName (tag) || ! element.hasAttribute ("version") || element.getIntAttribute ("version") != 1)
        return false;
    const double rate = element.getDoubleAttribute ("sampleRate", 0.0);
    if (! std::isfinite (rate) || rate < lowestRate || rate > highestRate)
        return false;
    const int bufferSize = element.getIntAttribute ("bufferSize", 0);
    const int envSize = element.getIntAttribute ("envSize", 0);
    const int length = element.getIntAttribute ("length", 0);
    const int spawnCount = element.getIntAttribute ("spawns", 0);
    // Checked before any vector is sized from these numbers. A bufferSize of at least 1 also keeps
    // the clamps to bufferSize - 1 below valid.
    if (bufferSize < 1 || bufferSize > largestBuffer || envSize <= 0 || envSize > bufferSize || length <= 0 ||
        length > bufferSize || spawnCount < 0 || spawnCount > maximumSpawns)
        return false;

    juce::MemoryBlock packed;
    if (! packed.fromBase64Encoding (element.getStringAttribute ("data")))
        return false;
    juce::MemoryInputStream packedStream (packed, false);
    juce::GZIPDecompressorInputStream zlib (&packedStream, false, juce::GZIPDecompressorInputStream::zlibFormat);

    FreezeLoop loop;
    loop.sampleRate = rate;
    loop.bufferSize = bufferSize;
    loop.length = length;
    loop.spawns.reserve (static_cast<size_t> (spawnCount));
    unsigned char record[recordBytes];
    for (int i = 0; i < spawnCount; ++i)
    {
        if (! readExactly (zlib, record, recordBytes))
            return false;
        GrainSpawn s;
        s.time = take<std::int32_t> (record);
        s.randomState = take<std::uint32_t> (record + 4);
        s.writeIndex = std::clamp (take<std::int32_t> (record + 8), 0, bufferSize - 1);
        // -1 is let through as "no ring position"; restoreFreezeLoop leaves negative values
        // unscaled.
        s.onsetIndex = std::clamp (take<std::int32_t> (record + 12), -1, bufferSize - 1);
        s.sinceOnset = std::clamp (take<std::int32_t> (record + 16), 0, bufferSize);
        s.onsetPending = record[20] != 0;
        s.synced = record[21] != 0;
        const float level = take<float> (record + 22);
        s.inputLevel = std::isfinite (level) && level > 0.0f ? level : 0.0f;
        // Bounded so that a damaged record cannot send the vibrato or the read position far outside the ring.
        const double phase = finiteOr (take<double> (record + 26), 0.0);
        // Keeps the fractional part only: 2.25 becomes 0.25, and -0.25 becomes 0.75.
        s.modPhase = phase - std::floor (phase);
        const double offset = take<double> (record + 34);
        s.stretchOffset =
            std::isfinite (offset) && offset > 0.0 ? std::min (offset, static_cast<double> (bufferSize)) : 0.0;
        s.beat = finiteOr (take<double> (record + 42), 0.0);
        // A record outside the loop is dropped, so fewer spawns may remain than the attribute
        // states. Its 50 bytes have been consumed all the same, which keeps the ring data that
        // follows aligned.
        if (s.time >= 0 && s.time < length)
            loop.spawns.push_back (s);
    }

    loop.buffer.resize (static_cast<size_t> (bufferSize));
    loop.envelope.resize (static_cast<size_t> (envSize));
    loop.classes.resize (static_cast<size_t> (envSize));
    if (! readExactly (zlib, loop.buffer.data(), loop.buffer.size() * sizeof (float)) ||
        ! readExactly (zlib, loop.envelope.data(), loop.envelope.size() * sizeof (float)) ||
        ! readExactly (zlib, loop.classes.data(), loop.classes.size()))
        return false;

    for (auto& x : loop.buffer)
    {
        // The bytes were read straight into the float's storage and are still little-endian; this
        // turns them into the machine's order before the value is tested.
        x = take<float> (reinterpret_cast<const unsigned char*> (&x));
        x = std::isfinite (x) ? std::clamp (x, -largestSample, largestSample) : 0.0f;
    }
    for (auto& x : loop.envelope)
    {
        x = take<float> (reinterpret_cast<const unsigned char*> (&x));
        x = std::isfinite (x) ? std::clamp (x, 0.0f, largestSample) : 0.0f;
    }
    // Anything outside -1 to 11 becomes -1, the value restoreFreezeLoop also gives a block without
    // a class.
    for (auto& c : loop.classes)
        if (c < -1 || c > 11)
            c = -1;

    // replayLoop stops at the first record that is not yet due, so one out of order would hold up
    // those behind it. A stable sort keeps spawns of the same sample in their stored order.
    std::stable_sort (loop.spawns.begin(), loop.spawns.end(),
                      [] (const GrainSpawn& a, const GrainSpawn& b) { return a.time < b.time; });

    const double phase = element.getDoubleAttribute ("phase", -1.0);
    anchorBeat = std::isfinite (phase) && phase >= 0.0 ? phase : -1.0;
    out = std::move (loop);
    return true;
}

FreezeLoop::Restored FreezeLoop::restore (juce::XmlElement& stateXml, double currentSampleRate)
{
    Restored result;
    if (auto* child = stateXml.getChildByName (tag))
    {
        result.ok = readFromState (*child, result.loop, result.anchorBeat);
        // Removed whether or not it could be read, and only after decoding, because this deletes
        // the element child points to.
        stateXml.removeChildElement (child, true);
    }
    // Without a current rate the loop keeps its stored one, and FreezeHandover::prepare can
    // convert it later. The anchor needs no conversion, being in beats.
    if (result.ok && currentSampleRate > 0.0 && result.loop.sampleRate != currentSampleRate)
    {
        FreezeLoop resampled;
        result.ok = GrainEngine::restoreFreezeLoop (result.loop, currentSampleRate, resampled);
        // After a failed conversion resampled is still empty, so no loop at the wrong rate is
        // handed on.
        result.loop = std::move (resampled);
    }
    if (! result.ok)
        result.anchorBeat = -1.0;
    return result;
}
} // namespace qel::mirrel
