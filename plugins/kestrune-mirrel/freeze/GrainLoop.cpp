/*
 * Freezes decisions, not sound: a loop is a list of spawn records plus copies of the ring,
 * envelope and classes they read, and its grains are spawned anew on each pass. captureLoop or
 * applyFreezeLoop fills the loop and sets the looping state; replayLoop then moves it on one
 * sample per call, and runStoredSpawn lends the engine's state to one record at a time. For
 * storage, captureFreezeLoop and copyFrozenSamples copy the loop out, and restoreFreezeLoop
 * converts one to the rate applyFreezeLoop insists on.
 */
#include "plugins/kestrune-mirrel/freeze/FreezeLoop.h"
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <algorithm>
#include <cmath>

// The engine's side of freezing: capturing the last loop of spawn decisions, replaying them against the frozen ring,
// and exchanging a loop with the plug-in state.

namespace qel::mirrel
{
namespace
{
    constexpr double longestLoopSeconds = 8.0;
    constexpr int copyMargin = 16;
} // namespace

void GrainEngine::captureLoop (int length) noexcept
{
    // At 48000 Hz this is 384000 samples; a longer request is shortened to it, and one below 1
    // becomes 1.
    const int longest = std::max (static_cast<int> (longestLoopSeconds * fs), 1);
    const int len = std::clamp (length, 1, longest);
    // With less than a whole loop processed so far nothing changes: state, generation and any
    // earlier loop stay.
    if (sampleCounter < len || loop.spawns.empty())
        return;

    loop.length = len;
    // Captured records keep their absolute sample times, so base is the time of the loop's first
    // sample. A loop from applyFreezeLoop has times from 0 and a base of 0, and replay treats both
    // alike.
    loop.base = sampleCounter - len;
    int found = 0;
    // Counts back from the newest record to the first one older than the loop. The mask wraps the
    // index, which needs a spawnHistoryLength that is a power of two.
    while (found < spawnHistoryLength && found < static_cast<int> (spawnsWritten))
    {
        const auto& s =
            spawnHistory[(spawnsWritten - 1 - static_cast<std::uint32_t> (found)) & (spawnHistoryLength - 1)];
        if (s.time < loop.base)
            break;
        ++found;
    }
    // Copies oldest first, the ascending order replay relies on. With 10 records written and 3
    // found, the count visited 9, 8, 7 and this takes 7, 8, 9.
    for (int k = 0; k < found; ++k)
        loop.spawns[static_cast<size_t> (k)] =
            spawnHistory[(spawnsWritten - static_cast<std::uint32_t> (found - k)) & (spawnHistoryLength - 1)];
    loop.count = found;

    std::copy (live.samples.begin(), live.samples.end(), frozen.samples.begin());
    std::copy (live.envelope.begin(), live.envelope.end(), frozen.envelope.begin());
    std::copy (live.classes.begin(), live.classes.end(), frozen.classes.begin());
    // The frozen ring goes on taking the input for as long as a captured grain can read past the capture point.
    loop.stillToCopy = maxGrainLengthSamples + copyMargin;

    // Bank 1 is where replayed grains go; those of an earlier loop must not run on over the new
    // ring.
    stopBank (1);
    // FreezeHandover compares this number to tell a new loop from the one it has already copied
    // out.
    ++loop.generation;
    loop.phase = loop.next = 0;
    freeze.store (FreezeState::looping, std::memory_order_relaxed);
}

// Spawns one grain as the engine would have at the record's moment. Everything the record replaces
// is saved first and put back afterwards, including the random state, so the live grains carry on
// as if no replay had happened.
void GrainEngine::runStoredSpawn (const GrainSpawn& s, bool intoLoopBank) noexcept
{
    const auto savedRandom = random.state;
    const int savedWrite = writeIndex, savedOnset = onsets.index, savedSince = onsets.sinceOnset;
    const bool savedPending = onsets.pending, savedGridStart = clock.atGridStart;
    const float savedLevel = slowEnvelope, savedScatter = scatterPosition;
    const double savedVibrato = vibratoPhase, savedStretch = stretchOffset, savedGrid = clock.gridDistance;

    if (intoLoopBank)
    {
        // The swap makes the frozen ring the live one, so spawnGrain needs no path of its own for
        // loops. It has to come before the writeIndex clamp, which uses the length of the ring now
        // in place.
        live.swap (frozen);
        loop.replaying = true;
        activeBank = 1;
    }
    random.state = s.randomState;
    writeIndex = std::clamp (s.writeIndex, 0, std::max (live.length() - 1, 0));
    onsets.index = s.onsetIndex;
    onsets.sinceOnset = s.sinceOnset;
    onsets.pending = s.onsetPending;
    slowEnvelope = s.inputLevel;
    vibratoPhase = s.modPhase;
    syncSpawnPosition (s.beat, s.synced);
    // Set after syncSpawnPosition, so the record's own offset is what spawnGrain finds.
    stretchOffset = s.stretchOffset;
    spawnGrain();
    if (intoLoopBank)
    {
        // Bank 0 is made active whatever was active before, so a loop replay has to start from
        // bank 0.
        activeBank = 0;
        loop.replaying = false;
        live.swap (frozen);
    }

    random.state = savedRandom;
    writeIndex = savedWrite;
    onsets.index = savedOnset;
    onsets.sinceOnset = savedSince;
    onsets.pending = savedPending;
    clock.atGridStart = savedGridStart;
    slowEnvelope = savedLevel;
    scatterPosition = savedScatter;
    vibratoPhase = savedVibrato;
    stretchOffset = savedStretch;
    clock.gridDistance = savedGrid;
}

void GrainEngine::replaySpawn (const GrainSpawn& spawn) noexcept
{
    runStoredSpawn (spawn, false);
}

// Runs every record due by the current sample, then advances by one. With a length of 4 the phase
// goes 0, 1, 2, 3 and back to 0, where the records start over.
void GrainEngine::replayLoop() noexcept
{
    while (loop.next < loop.count && loop.spawns[static_cast<size_t> (loop.next)].time <= loop.base + loop.phase)
        runStoredSpawn (loop.spawns[static_cast<size_t> (loop.next++)], true);
    if (++loop.phase >= loop.length)
        loop.phase = loop.next = 0;
}

void GrainEngine::setLoopPhase (int phase) noexcept
{
    if (freezeState() != FreezeState::looping || loop.length < 1)
        return;
    // The double modulo brings negative phases into range too: -1 in a loop of 100 becomes 99.
    loop.phase = ((phase % loop.length) + loop.length) % loop.length;
    loop.next = 0;
    // Earlier records are skipped without being played. The strict comparison leaves one that
    // falls exactly on the new phase for the next replayLoop.
    while (loop.next < loop.count && loop.spawns[static_cast<size_t> (loop.next)].time < loop.base + loop.phase)
        ++loop.next;
}

bool GrainEngine::captureFreezeLoop (FreezeLoop& out, bool withSamples) const noexcept
{
    // Only storage reserved beforehand is used, so that a capture on the audio thread never allocates.
    if (freezeState() != FreezeState::looping || out.spawns.capacity() < static_cast<size_t> (loop.count) ||
        out.buffer.capacity() < frozen.samples.size() || out.envelope.capacity() < frozen.envelope.size() ||
        out.classes.capacity() < frozen.classes.size())
        return false;
    out.sampleRate = fs;
    out.bufferSize = live.length();
    out.length = loop.length;
    out.spawns.clear();
    for (int k = 0; k < loop.count; ++k)
    {
        auto s = loop.spawns[static_cast<size_t> (k)];
        // Stored times count from the loop start, as FreezeLoop requires.
        s.time -= loop.base;
        out.spawns.push_back (s);
    }
    if (withSamples)
        out.buffer.assign (frozen.samples.begin(), frozen.samples.end());
    else
        out.buffer.resize (frozen.samples.size()); // within the reserved room; a size kept from before writes nothing
    out.envelope.assign (frozen.envelope.begin(), frozen.envelope.end());
    out.classes.assign (frozen.classes.begin(), frozen.classes.end());
    return true;
}

// Copies one piece and returns where the next begins, so the caller passes the result back as from
// until it reaches the ring's length. With 100 samples, from 90 and count 30, it copies 10 and
// returns 100.
int GrainEngine::copyFrozenSamples (FreezeLoop& out, int from, int count) const noexcept
{
    const int size = static_cast<int> (std::min (out.buffer.size(), frozen.samples.size()));
    const int begin = std::clamp (from, 0, size), end = begin + std::clamp (count, 0, size - begin);
    std::copy (frozen.samples.begin() + begin, frozen.samples.begin() + end, out.buffer.begin() + begin);
    return end;
}

bool GrainEngine::applyFreezeLoop (const FreezeLoop& s) noexcept
{
    // These tests precede every change, so a refusal leaves the engine as it was. Rate and sizes
    // must match exactly, because the copies below go into storage of fixed size.
    if (! freezeSwitch || s.sampleRate != fs || s.bufferSize != live.length() || s.length <= 0 ||
        s.buffer.size() != frozen.samples.size() || s.envelope.size() != frozen.envelope.size() ||
        s.classes.size() != frozen.classes.size() || s.spawns.size() > loop.spawns.size())
        return false;

    loop.length = std::min (s.length, std::max (static_cast<int> (longestLoopSeconds * fs), 1));
    loop.base = 0;
    loop.count = 0;
    // Records at or past the end would never come due. Rounding can produce one: halving the rate
    // of a 100-sample loop gives length 50, and a spawn at 99 lands on 49.5, rounded to 50.
    for (const auto& spawn : s.spawns)
        if (spawn.time < loop.length)
            loop.spawns[static_cast<size_t> (loop.count++)] = spawn;
    std::copy (s.buffer.begin(), s.buffer.end(), frozen.samples.begin());
    std::copy (s.envelope.begin(), s.envelope.end(), frozen.envelope.begin());
    std::copy (s.classes.begin(), s.classes.end(), frozen.classes.begin());
    // The restored ring is already whole, so no live input may be added to it.
    loop.stillToCopy = 0;
    banks[1].stop();
    ++loop.generation;
    loop.phase = loop.next = 0;
    freeze.store (FreezeState::looping, std::memory_order_relaxed);
    return true;
}

// Converts a loop to another rate in new vectors, which makes it unfit for the audio thread. out
// is assigned only at the end and stays untouched on failure.
bool GrainEngine::restoreFreezeLoop (const FreezeLoop& s, double rate, FreezeLoop& out)
{
    // Written as negated comparisons so that a NaN rate is refused as well.
    if (! (s.sampleRate > 0.0) || ! (rate > 0.0) || s.bufferSize < 4 || s.length < 1 || s.buffer.empty())
        return false;
    const double r = rate / s.sampleRate;
    // At 48000 Hz this gives 504004 samples. It must equal the engine's own ring length, or
    // applyFreezeLoop turns the result down; the same goes for the block count below.
    const int newLength = 4 + static_cast<int> (10.5 * rate);
    FreezeLoop result;
    result.sampleRate = rate;
    result.bufferSize = newLength;
    result.length = std::max (1, static_cast<int> (std::lround (s.length * r)));

    const auto n = static_cast<std::int64_t> (s.buffer.size());
    // Wraps in both directions, since the interpolation reads one sample before and two after,
    // across the ring's ends.
    auto at = [&] (std::int64_t j) { return s.buffer[static_cast<size_t> (((j % n) + n) % n)]; };
    result.buffer.resize (static_cast<size_t> (newLength));
    for (int i = 0; i < newLength; ++i)
    {
        const double x = i / r;
        const auto j = static_cast<std::int64_t> (std::floor (x));
        const auto t = static_cast<float> (x - static_cast<double> (j));
        const float a = at (j - 1), b = at (j), c = at (j + 1), d = at (j + 2);
        // Cubic through four neighbours: t = 0 gives b and t towards 1 approaches c. At twice the
        // rate, i = 3 reads position 1.5, halfway between samples 1 and 2.
        result.buffer[static_cast<size_t> (i)] =
            b + 0.5f * t * (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
    }

    const int blocks = newLength / RecordRing::blockLength + 2;
    result.envelope.assign (static_cast<size_t> (blocks), 0.0f);
    result.classes.assign (static_cast<size_t> (blocks), std::int8_t (-1));
    if (! s.envelope.empty())
    {
        const auto sourceBlocks = static_cast<long> (s.envelope.size());
        for (int k = 0; k < blocks; ++k)
        {
            // Takes the nearest source block instead of blending, as pitch classes cannot be
            // averaged. At twice the rate block 7 maps to 3.5 and takes block 4.
            const long m = ((std::lround (k / r) % sourceBlocks) + sourceBlocks) % sourceBlocks;
            result.envelope[static_cast<size_t> (k)] = s.envelope[static_cast<size_t> (m)];
            if (m < static_cast<long> (s.classes.size()))
                result.classes[static_cast<size_t> (k)] = s.classes[static_cast<size_t> (m)];
        }
    }

    auto wrap = [newLength] (long v) { return static_cast<std::int32_t> (((v % newLength) + newLength) % newLength); };
    result.spawns.reserve (s.spawns.size());
    for (auto spawn : s.spawns)
    {
        // Times, distances and offsets in samples scale with the rate, but only ring positions
        // wrap. Level, phase, beat and random state do not depend on it and stay.
        spawn.time = std::llround (static_cast<double> (spawn.time) * r);
        spawn.writeIndex = wrap (std::lround (spawn.writeIndex * r));
        if (spawn.onsetIndex >= 0)
            spawn.onsetIndex = wrap (std::lround (spawn.onsetIndex * r));
        spawn.sinceOnset = static_cast<std::int32_t> (std::lround (spawn.sinceOnset * r));
        spawn.stretchOffset *= r;
        result.spawns.push_back (spawn);
    }
    out = std::move (result);
    return true;
}
} // namespace qel::mirrel
