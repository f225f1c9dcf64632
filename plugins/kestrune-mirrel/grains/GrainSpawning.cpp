/*
 * Decides the pitch, length, direction, position, pan and gain of each new grain and then starts
 * its voices. spawnGrain chooses between a layered burst on a fresh onset and an ordinary grain;
 * both paths look for a distance behind the write head that the ring can serve for the whole
 * grain, then end in launchGrain. The clock fields written by syncSpawnPosition are read on both
 * paths, so it has to run before the spawn that relies on them. captureSpawn likewise belongs
 * before the first draw, because it stores the generator state as it stands.
 */
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <algorithm>
#include <cmath>

// The spawn decisions. A frozen loop runs them again from stored generator states, so every draw below happens in a
// fixed order.

namespace qel::mirrel
{
namespace
{
    constexpr float lengthScatter = 0.4f;
    constexpr float onsetSnapProbability = 0.7f;
    constexpr float randomGainDepth = 0.35f;
    constexpr float gridSwitch = 1.0f;
    constexpr float bandLayerDepth = 0.25f;
    constexpr float lowPanNarrowing = 0.6f;
    constexpr float sendSlopePerOctave = 0.35f;
    constexpr double onsetLeadSeconds = 0.006;

    // The remainder of a negative number is negative in C++, so the length is added back before
    // the second remainder: -5 in a ring of 100 gives 95. The length must be above zero.
    int wrapIndex (std::int64_t i, int length) noexcept
    {
        return static_cast<int> (((i % length) + length) % length);
    }
} // namespace

// Keeps 24 bits, which a float holds exactly, so the result is at least 0 and stays strictly below
// 1. Tests such as uniform() >= chance rely on 1 never coming up.
float GrainEngine::uniform() noexcept
{
    return static_cast<float> (random.nextBits() & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

// The mask wraps the running count into the history, which needs a power-of-two length; once it is
// full, the oldest entry is overwritten.
void GrainEngine::captureSpawn (std::int64_t time, double beat) noexcept
{
    auto& s = spawnHistory[spawnsWritten & (spawnHistoryLength - 1)];
    s.time = time;
    s.randomState = random.state;
    s.writeIndex = writeIndex;
    s.onsetIndex = onsets.index;
    s.sinceOnset = onsets.sinceOnset;
    s.onsetPending = onsets.pending;
    s.synced = transport != nullptr && transport->synced;
    s.inputLevel = slowEnvelope;
    s.modPhase = vibratoPhase;
    s.stretchOffset = stretchOffset;
    s.beat = beat;
    ++spawnsWritten;
}

// Leaves gridDistance at -1 when no grid position can be worked out, and spawnNormalGrain then
// falls back to the rounded read delay.
void GrainEngine::syncSpawnPosition (double beat, bool synced) noexcept
{
    clock.gridDistance = -1.0;
    const double perSample = transport != nullptr ? transport->beatsPerSample : 0.0;
    const double offset = transport != nullptr ? transport->offsetBeats : -1.0;
    const double perBeat = transport != nullptr ? transport->grainsPerBeat : 0.0;
    const bool offsetValid = offset >= 0.0 && perSample > 0.0;
    if (clock.gridOn && offsetValid && offset < 1.0e-6)
    {
        clock.atGridStart = true;
        clock.gridDistance = 0.0;
        return;
    }
    clock.atGridStart = false;
    if (synced && perSample > 0.0 && perBeat > 0.0)
    {
        // The anchor lies one offset back, or one grain interval if there is no valid offset, and
        // is floored to a quarter beat. At beat 5.0 with 2 grains per beat and 1/24000 beat per
        // sample, the anchor is 4.5, q is 4.5 and the distance is 12000 samples. The two added
        // samples keep a beat that falls just short of a line from dropping a whole sixteenth.
        const double anchor = beat - (offsetValid ? offset : 1.0 / perBeat);
        const double q = std::floor ((anchor + 2.0 * perSample) * 4.0) / 4.0;
        clock.gridDistance = (beat - q) / perSample;
    }
    else if (clock.gridOn && offsetValid)
        clock.gridDistance = std::max (std::round (offset * 4.0), 1.0) * clock.samplesPerSixteenth;
}

void GrainEngine::spawnGrain() noexcept
{
    // The order of these tests matters: the draw happens only when a usable onset is waiting and
    // stretch is above zero. A stretch of 0.25 lets three out of four such onsets burst.
    const bool burst = onsets.pending && pitchLow > 0.0f && onsets.index >= 0 &&
                       onsets.sinceOnset <= static_cast<int> (fs * onsetWindow) &&
                       (stretch <= 0.0f || uniform() >= stretch);
    // Cleared on both paths, so one onset gets a single chance to burst.
    onsets.pending = false;
    if (burst)
        spawnOnsetBurst();
    else
        spawnNormalGrain();
}

// Takes exactly one draw. With scatter at 1 a nominal 100 ms becomes 60 to 140 ms before the
// clamp.
int GrainEngine::grainLength() noexcept
{
    const double nominal = (1.0 + (2.0 * uniform() - 1.0) * scatter * lengthScatter) * sizeMs * 0.001 * fs;
    return std::clamp (static_cast<int> (nominal), minGrainLength, maxGrainLengthSamples);
}

// The span grows from 12 ms at zero scatter to 272 ms at full scatter. The raw draw is handed back
// so that the caller can reuse it without drawing again.
int GrainEngine::onsetJitter (float& draw) noexcept
{
    const int span = static_cast<int> ((260.0 * scatter + 12.0) * 0.001 * fs);
    draw = 0.0f;
    if (span <= 0)
        return 0;
    draw = uniform();
    return static_cast<int> (draw * static_cast<float> (span));
}

// At zero width no draw is taken, so the width setting changes which values the later draws
// receive.
float GrainEngine::randomPan() noexcept
{
    return width > 0.0f ? (2.0f * uniform() - 1.0f) * width : 0.0f;
}

void GrainEngine::spawnOnsetBurst() noexcept
{
    scatterPosition = 0.0f;
    // The octave-down layer is always present; the unison and upper layers join only while
    // pitchHigh is above zero.
    std::array<float, 3> layers{-12.0f, 0.0f, 0.0f};
    int layerCount = 1;
    if (pitchHigh > 0.0f)
    {
        if (pitchUnison > 0.0f)
            layers[static_cast<size_t> (layerCount++)] = 0.0f;
        float upper = 12.0f;
        const float r = drawPitchMix();
        if (r >= 0.0f)
            upper = scaleShift (pitchClassAt (onsets.sinceOnset), r, 12.0f);
        layers[static_cast<size_t> (layerCount++)] = upper;
    }

    // Length, jitter, pan and gain are drawn once and shared, so the layers stay together as one
    // event.
    const int length = grainLength();
    float jitterDraw = 0.0f;
    const int back = onsetJitter (jitterDraw);
    // The lead moves the start 6 ms before the onset and the jitter moves it later again. The
    // result can be negative, which the clamp in the loop below absorbs.
    const int distance = clock.atGridStart ? 0 : onsets.sinceOnset + static_cast<int> (onsetLeadSeconds * fs) - back;
    const float pan = randomPan();
    const float gain = 1.0f - (1.0f - punch) * randomGainDepth * uniform();

    const int ring = live.length();
    for (int l = 0; l < layerCount; ++l)
    {
        const double ratio = pitchRatio (layers[static_cast<size_t> (l)]);
        int layerLength = length;
        // A grain faster than the recording gains ratio - 1 samples on the write head per sample.
        // From 2416 samples back at ratio 2, it may last (2416 - 16) / 1 = 2400 samples.
        if (ratio > 1.0)
            layerLength =
                std::min (layerLength, std::max (static_cast<int> ((distance - 16) / (ratio - 1.0)), minGrainLength));
        const int reach = static_cast<int> (std::ceil (layerLength * ratio));
        // The lower bound keeps the read position from overtaking the write head, the upper one
        // keeps the write head from coming round onto the grain's audio. A layer that fits neither
        // is skipped while the others still sound.
        const int lowest = std::max (8, reach - layerLength + 16), highest = ring - layerLength - 8;
        if (lowest > highest)
            continue;
        const int d = std::clamp (distance, lowest, highest);
        launchGrain (wrapIndex (writeIndex - d, ring), ratio, layerLength, pan, gain, d, false);
    }
}

void GrainEngine::spawnNormalGrain() noexcept
{
    if (chance < 1.0f && uniform() >= chance)
        return;
    scatterPosition = 0.0f;
    int length = grainLength();
    const bool reversed = uniform() < reverse;

    float p = 0.0f;
    float r = -1.0f;
    const float total = pitchLow + pitchUnison * 0.5f + pitchHigh;
    bool mayMove = pitchMix > 0.0f;
    if (total > 0.0f)
    {
        // The weights are laid end to end. With low 80, unison 100 and high 0 the total is 130: a
        // t of 20 gives -12, 60 gives -24 because only the first 50 of the low weight mean one
        // octave, and 100 gives 0.
        const float t = uniform() * total;
        const float lowOne = std::min (pitchLow, 50.0f), uni = pitchUnison * 0.5f;
        if (t < lowOne)
        {
            (void)uniform(); // picks from the low-note table, which holds -12 alone
            p = -12.0f;
        }
        else if (t < pitchLow)
            p = -24.0f;
        else if (t < pitchLow + uni)
            p = 0.0f;
        else
            p = t - pitchLow - uni < std::min (pitchHigh, 50.0f) ? 12.0f : 24.0f;
        // Only unison and one octave up can move to another pitch; the other octaves stay as
        // drawn.
        mayMove = p == 12.0f || (p == 0.0f && pitchMix > 0.0f);
    }
    const float unmoved = p;
    bool moved = false;
    if (mayMove)
    {
        r = drawPitchMix();
        if (r >= 0.0f)
        {
            p = scaleShift (pitchClassAt (readDelaySamples), r, p);
            moved = true;
        }
    }
    double ratio = pitchRatio (p);

    const int ring = live.length();
    const int reach = static_cast<int> (std::ceil (length * std::abs (ratio))) + 8;
    // At ratio 2 and length 1000, reach is 2008 and a forward grain must start at least 1016
    // samples back. A reversed grain runs away from the write head, so its limit is at the far
    // end, where its own reach and the head's advance both need room.
    const int lowest = reversed ? 8 : std::max (8, reach - length + 8);
    const int highest = reversed ? ring - length - 8 - reach : ring - length - 8;
    if (lowest > highest)
        return;

    double distance = 0.0;
    const bool onGrid = clock.gridOn && gridSwitch > 0.5f;
    if (onGrid)
    {
        double sixteenths = 0.0;
        if (scatter > 0.0f)
        {
            scatterPosition = 2.0f * uniform() - 1.0f;
            // Scatter moves the grain by whole sixteenths, at most four either way, so it stays on
            // the grid.
            sixteenths = std::round (scatterPosition * scatter * 4.0f);
        }
        if (clock.gridDistance >= 0.0)
            distance = std::clamp (clock.gridDistance + sixteenths * clock.samplesPerSixteenth, 1.0,
                                   static_cast<double> (ring));
        else
        {
            // A read delay of 13000 samples at 6000 per sixteenth rounds to 2; a scatter step of
            // -2 would reach 0, is held at 1 and gives 6000 samples.
            const double base = std::max (std::round (readDelaySamples / clock.samplesPerSixteenth), 1.0);
            distance =
                std::min (std::max (base + sixteenths, 1.0) * clock.samplesPerSixteenth, static_cast<double> (ring));
        }
        distance = std::round (distance);
    }
    else
    {
        // Off the grid the spread is up to half the read delay each way: a delay of 10000 with
        // scatter 0.5 lands between 7500 and 12500.
        const int span = static_cast<int> (readDelaySamples * scatter * 0.5f);
        distance = readDelaySamples;
        if (span > 0)
        {
            scatterPosition = 2.0f * uniform() - 1.0f;
            distance += std::trunc (span * scatterPosition);
        }
    }
    distance += std::trunc (stretchOffset);

    const int snapLimit = static_cast<int> (fs * onsetWindow);
    // The draw comes last, so it is taken only when a recent onset is within reach. At punch 0.5
    // and no stretch the chance of snapping is 0.35.
    if (! clock.atGridStart && onsets.index >= 0 && onsets.sinceOnset <= snapLimit && onsets.sinceOnset <= highest &&
        uniform() < (1.0f - punch) * onsetSnapProbability * (1.0f - stretch))
    {
        float jitterDraw = 0.0f;
        const int back = onsetJitter (jitterDraw);
        const int candidate = onsets.sinceOnset + static_cast<int> (onsetLeadSeconds * fs) - back;
        if (candidate >= lowest && candidate <= highest)
        {
            distance = candidate;
            // Replaced by the jitter draw mapped to -1..1, since launchGrain shows this value as
            // the grain's scatter.
            scatterPosition = 2.0f * jitterDraw - 1.0f;
        }
    }

    const int d = static_cast<int> (std::clamp (distance, static_cast<double> (lowest), static_cast<double> (highest)));
    const int start = wrapIndex (writeIndex - d, ring);
    if (moved)
        keepPitchInSegment (r, unmoved, d, reversed, p, ratio, length);

    const float pan = randomPan();
    const float gain = 1.0f - (1.0f - punch) * randomGainDepth * uniform();
    launchGrain (start, reversed ? -ratio : ratio, length, pan, gain, d, reversed);
}

// Gives the longest length up to the requested one that the ring can serve. Forward at ratio 2
// from 1016 samples back it is 1000. In reverse the read position and write head approach each
// other round the ring, hence speed + 1. The result can fall to zero or below, so launchGrain
// clamps it.
int GrainEngine::maxGrainLength (int length, double ratio, int distance, bool reversed) const noexcept
{
    if (distance < 0)
        return length;
    const int ring = live.length();
    const double speed = std::abs (ratio);
    if (! reversed)
    {
        double m = std::min<double> (length, ring - distance - 8);
        if (speed > 1.0)
            m = std::min (m, (distance - 16) / (speed - 1.0));
        return static_cast<int> (m);
    }
    return static_cast<int> (std::min<double> (length, (ring - distance - 16) / (speed + 1.0)));
}

void GrainEngine::launchGrain (double start, double ratio, int length, float pan, float gain, int distance,
                               bool reversed) noexcept
{
    const float octaves = static_cast<float> (std::log2 (std::max (std::abs (ratio), 1.0e-6)));

    float lift = 1.0f;
    if (! live.envelope.empty() && slowEnvelope > 0.0001f)
    {
        const int block = std::clamp (static_cast<int> (start) / RecordRing::blockLength, 0, live.blocks() - 1);
        const float b = live.envelope[static_cast<size_t> (block)];
        // Quiet stretches are only ever raised: a slow level of 0.2 over a block at 0.1 gives a
        // gain of about 1.41, which is also the ceiling.
        if (b > 0.0001f)
            lift = std::sqrt (std::clamp (slowEnvelope / b, 1.0f, 2.0f));
    }
    const float level = pitchGain (octaves) * gain * pitchNormalisation * lift;
    // Low grains move toward the centre: one octave down keeps 0.7 of the pan, two octaves or more
    // keep 0.4.
    const float narrowed = pan * (1.0f + (std::clamp (0.5f * octaves + 1.0f, 0.0f, 1.0f) - 1.0f) * lowPanNarrowing);
    const float sendFactor = std::clamp (1.0f + sendSlopePerOctave * octaves, 0.0f, 4.0f);

    const bool looping = freezeState() == FreezeState::looping;
    if (! (looping && ! loopHold) && ! loop.replaying)
    {
        const auto counter = displayWritten.load (std::memory_order_relaxed);
        display[counter & (displayLength - 1)] = {octaves,
                                                  narrowed,
                                                  level,
                                                  static_cast<float> (length / fs),
                                                  std::clamp (scatter * scatterPosition, -1.0f, 1.0f),
                                                  reversed};
        // Stored with release order after the slot is filled, so a reader that acquires the
        // counter finds the finished record.
        displayWritten.store (counter + 1, std::memory_order_release);
    }

    if (shapeFamily == 0 && (1.0f - punch) * bandLayerDepth > 0.0f && octaves > -0.5f)
    {
        for (int layer = 0; layer < 3; ++layer)
        {
            // The lowest band's layer can be longer than the grain itself, so its length is
            // checked against the ring again.
            const int scaled = static_cast<int> (length * bandFactors[static_cast<size_t> (layer)]);
            const int layerLength =
                std::clamp (maxGrainLength (scaled, ratio, distance, reversed), minGrainLength, maxGrainLengthSamples);
            startVoice (allocateVoice(), start, ratio, layerLength, narrowed, level, layer,
                        bandGains[static_cast<size_t> (layer)], sendFactor);
        }
        return;
    }
    startVoice (allocateVoice(), start, ratio, length, narrowed, level, 3, 1.0f, sendFactor);
}
} // namespace qel::mirrel
