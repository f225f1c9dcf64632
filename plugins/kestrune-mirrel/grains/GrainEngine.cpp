#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include "shared/engines/dsp/ExpTanh.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qel::mirrel
{
namespace
{
    constexpr double ringSeconds = 10.5;
    constexpr double crossFadeSeconds = 0.03;
    constexpr double vibratoHz = 0.42;
    constexpr float busGlide = 0.0005f;
    constexpr int filterRefreshSamples = 16;

    float clamp01 (float x) noexcept
    {
        return std::clamp (x, 0.0f, 1.0f);
    }
} // namespace

GrainEngine::GrainEngine() = default;

void GrainEngine::prepare (double sampleRate)
{
    fs = fx::usableSampleRate (sampleRate);
    const int length = 4 + static_cast<int> (ringSeconds * fs);
    live.resize (length);
    frozen.resize (length);
    loop.fadeStep = 1.0f / static_cast<float> (std::max (1, static_cast<int> (crossFadeSeconds * fs)));

    spawnHistory.assign (spawnHistoryLength, GrainSpawn{});
    loop.spawns.assign (spawnHistoryLength, GrainSpawn{});

    minGrainLength = static_cast<int> (0.03 * fs);
    maxGrainLengthSamples = static_cast<int> (fs);

    fastRelease = static_cast<float> (std::exp (-1.0 / (0.01 * fs)));
    onsets.detector.prepare (static_cast<float> (fs), 120.0f, 15.0f, 0.55f, 0.15f, 0.005f, 90.0f);
    tracker.prepare (fs);

    segmentLag = static_cast<int> (0.02 * fs);
    snapNear = std::max (1, static_cast<int> (std::lround (0.003 * fs / RecordRing::blockLength)));
    snapFar = std::max (snapNear, static_cast<int> (std::lround (0.01 * fs / RecordRing::blockLength)));

    slowRelease = static_cast<float> (std::exp (-1.0 / (1.5 * fs)));
    bus.glide = static_cast<float> (1.0 - std::exp (-1.0 / (0.015 * fs)));
    bus.dcCoefficient = static_cast<float> (std::clamp (1.0 - 2.0 * std::numbers::pi * 20.0 / fs, 0.0, 0.9999));

    updateFilter();
    scaleIndex = rootClass = -1;
    setScale (0, 0);
    updateReadDelay();
    shapeCache = {};
    updateShape();
    reset();
    updateTail();
}

void GrainEngine::reset() noexcept
{
    std::fill (live.samples.begin(), live.samples.end(), 0.0f);
    std::fill (live.envelope.begin(), live.envelope.end(), 0.0f);
    std::fill (live.classes.begin(), live.classes.end(), std::int8_t (-1));
    writeIndex = 0;
    fastEnvelope = slowEnvelope = 0.0f;
    for (auto& b : banks)
        b.stop();
    activeBank = 0;
    chunk.offset = 0;
    spawnsWritten = 0;
    loop.count = loop.phase = loop.next = loop.stillToCopy = 0;
    loop.fade = 0.0f;
    loop.replaying = false;
    sampleCounter = 0;
    freeze.store (freezeSwitch ? FreezeState::armed : FreezeState::idle, std::memory_order_relaxed);
    bus.gain = bus.gainTarget;
    clock = {};
    random.state = seedState;
    feedbackSample = 0.0f;
    bus.reset();
    processing = false;
    vibratoPhase = stretchOffset = 0.0;
    onsets.detector.reset();
    onsets.index = -1;
    onsets.sinceOnset = 0;
    onsets.pending = false;
    onsets.segmentStart = 0;
    tracker.reset();
}

void GrainEngine::setPunch (float value) noexcept
{
    punchTarget = clamp01 (fx::finiteOrZero (value));
    if (! punchProcessing)
    {
        punch = punchTarget;
        updateShape();
    }
}

void GrainEngine::setFreeze (bool on) noexcept
{
    freezeSwitch = on;
    if (! on)
        freeze.store (FreezeState::idle, std::memory_order_relaxed);
    else if (freezeState() == FreezeState::idle)
        freeze.store (FreezeState::armed, std::memory_order_relaxed);
    updateTail();
}

void GrainEngine::updateReadDelay() noexcept
{
    const int length = live.length();
    if (length == 0)
        return;
    const auto wanted = static_cast<int> (readDelayMs * 0.001 * fs);
    readDelaySamples = std::clamp (wanted, 9, std::max (length - static_cast<int> (fs) - 9, 9));
}

void GrainEngine::updateTail() noexcept
{
    float seconds = 30.0f;
    if (freezeState() == FreezeState::idle)
    {
        const float echo = std::max (onsetWindow, readDelayMs * 0.001f / std::max (1.0f - feedback, 0.08f));
        seconds = std::min (30.0f, echo + sizeMs * 0.0052f) + 0.5f;
    }
    tail.store (seconds, std::memory_order_relaxed);
}

void GrainEngine::recordSample (float x) noexcept
{
    const int length = live.length();
    // The feedback part of this sample is added once the voices of the chunk have rendered (processChunk).
    live.samples[static_cast<size_t> (writeIndex)] = x;
    chunk.writeAt[static_cast<size_t> (chunk.offset)] = writeIndex;
    chunk.copyToFrozen[static_cast<size_t> (chunk.offset)] = loop.stillToCopy > 0;

    const float level = std::abs (x);
    fastEnvelope = level > fastEnvelope ? level : level + (fastEnvelope - level) * fastRelease;
    slowEnvelope =
        fastEnvelope > slowEnvelope ? fastEnvelope : fastEnvelope + (slowEnvelope - fastEnvelope) * slowRelease;
    const int block = writeIndex / RecordRing::blockLength;
    live.envelope[static_cast<size_t> (block)] = fastEnvelope;

    if (onsets.detector.process (fastEnvelope))
    {
        onsets.index = writeIndex;
        onsets.sinceOnset = 0;
        onsets.pending = true;
        onsets.segmentStart = writeIndex;
        tracker.beginSegment();
    }
    else if (onsets.index >= 0)
        onsets.sinceOnset = std::min (onsets.sinceOnset + 1, length);

    const int firstBefore = tracker.segmentFirstClass;
    const int current = tracker.push (x);
    if (firstBefore < 0 && tracker.segmentFirstClass >= 0)
    {
        // The segment's first class reaches back to the onset that began it.
        const auto cls = static_cast<std::int8_t> (tracker.segmentFirstClass);
        for (int p = onsets.segmentStart;; p += RecordRing::blockLength)
        {
            const int wrapped = p % length;
            live.classes[static_cast<size_t> (wrapped / RecordRing::blockLength)] = cls;
            if ((writeIndex - wrapped + length) % length < RecordRing::blockLength)
                break;
        }
    }
    live.classes[static_cast<size_t> (block)] = static_cast<std::int8_t> (current);

    if (loop.stillToCopy > 0)
    {
        frozen.envelope[static_cast<size_t> (block)] = live.envelope[static_cast<size_t> (block)];
        frozen.classes[static_cast<size_t> (block)] = live.classes[static_cast<size_t> (block)];
        --loop.stillToCopy;
    }
    if (++writeIndex >= length)
        writeIndex = 0;
}

void GrainEngine::process (float* left, float* right, float* send, int numSamples,
                           const GrainTransport& timing) noexcept
{
    if (live.samples.empty() || left == nullptr || right == nullptr || numSamples < 1)
        return;
    processing = punchProcessing = true;
    transport = &timing;

    if (punch != punchTarget)
    {
        punch += (punchTarget - punch) * static_cast<float> (1.0 - std::exp (-numSamples / (0.5 * fs)));
        if (std::abs (punch - punchTarget) < 0.002f)
            punch = punchTarget;
        updateShape();
    }

    double increment = timing.synced ? timing.beatsPerSample * timing.grainsPerBeat : 0.0;
    if (! std::isfinite (increment) || increment < 0.0)
        increment = 0.0;
    increment = std::min (increment, 1.0);

    bool forcedSpawn = false;
    if (timing.synced)
    {
        const double scaled = timing.beat * timing.grainsPerBeat;
        const double f = scaled - std::floor (scaled);
        const bool jumped = clock.lastSynced && std::abs (timing.beat - clock.expectedBeat) > 0.25;
        if (! clock.lastPlaying || jumped)
        {
            clock.phase = f;
            forcedSpawn = increment > 0.0 && increment > f;
        }
        else
        {
            const double e = f - clock.phase;
            clock.phase += std::clamp (0.15 * (e - std::round (e)), -0.006, 0.006);
        }
        clock.expectedBeat = timing.beat + numSamples * timing.beatsPerSample;
    }
    clock.lastSynced = timing.synced;
    clock.lastPlaying = timing.playing;
    if (! std::isfinite (clock.phase))
        clock.phase = 0.0;

    clock.gridOn = timing.tempoValid && timing.beatsPerSample > 0.0 && timing.beatsPerBar > 0.0 &&
                   std::isfinite (timing.beat) && std::isfinite (timing.barStart);
    if (clock.gridOn)
        clock.samplesPerSixteenth = 0.25 / timing.beatsPerSample;
    stretchLengthSamples =
        timing.stretchBeats > 0.0 && timing.beatsPerSample > 0.0 ? timing.stretchBeats / timing.beatsPerSample : 0.0;
    const int captureLength = static_cast<int> (std::min (std::round (stretchLengthSamples), 2.0e9));
    sampleInCall = 0;

    for (int start = 0; start < numSamples;)
        start += processChunk (left + start, right + start, send != nullptr ? send + start : nullptr,
                               std::min (chunkLength, numSamples - start), increment, forcedSpawn && start == 0,
                               captureLength);
    transport = nullptr;
    updateTail();
}

int GrainEngine::feedbackChunkReach (int most, int head, double increment) const noexcept
{
    if (freezeState() != FreezeState::idle || loop.stillToCopy > 0 || loop.fade > 0.0f || loop.replaying)
        return 0;

    // The chunk ends before the next spawn, so that the voices it starts are weighed before a chunk runs on. It also
    // keeps to the grid of four samples from the call's start (at the end below): a spawn takes over the voice whose
    // age as of the last chunk's end is the largest share of its length, so the chunk it falls in must begin where
    // a chunk of four would have begun.
    int reach = most;
    if (transport->synced)
    {
        // The phase climbs by increment a sample. Mostly even the chunk's last step leaves it well short of 1 (by far
        // more than the rounding of the steps' sum), and then the steps need not be taken one by one.
        double phase = clock.phase;
        if (phase + (most - 1) * increment >= 1.0 - 1.0e-9)
            for (int i = 1; i < most; ++i)
                if ((phase += increment) >= 1.0)
                {
                    reach = i;
                    break;
                }
    }
    else
    {
        // The countdown is a whole number of samples, counted down by whole steps: it reaches 0 on its own count.
        const double spawnAt = std::ceil (clock.countdown);
        if (spawnAt < most)
            reach = std::max (1, static_cast<int> (spawnAt));
    }

    // The chunk writes the m samples from the head on; a voice must read none of them. Its taps reach from a sample
    // before its read position to two after it, and the m positions it reads lie (m - 1) s apart at speed s, give or
    // take the rounding of the summed steps. With a sample to spare for that rounding, a voice going forwards needs
    // (m - 1) s + 3 behind the head and m + 3 ahead of it, where the chunk's last writes come toward it; a voice going
    // backwards moves toward those, so it needs (m - 1) s + m + 3 ahead of the head, and 3 behind it.
    //
    // The bound is kept unrounded from voice to voice: rounded down once at the end it gives the same whole reach as
    // rounding at each voice, and no voice waits on the one before. Most voices lie far from the head, where the
    // quotient of a bound is clearly at least the bound so far: the division, which would leave it as it is, is then
    // left out.
    const auto clearlyAtLeast = [] (double numerator, double denominator, double bound)
    {
        const double product = bound * denominator;
        return numerator >= product + std::abs (product) * 1.0e-6 + 1.0e-9;
    };
    const double length = live.length();
    double m = reach;
    for (const auto& v : banks[0].voices)
    {
        if (! v.active)
            continue;
        double behind = head - v.position;
        if (behind <= 0.0)
            behind += length;
        const double ahead = length - behind, speed = std::abs (v.rate);
        if (v.rate >= 0.0)
        {
            m = std::min (m, ahead - 3.0);
            if (speed > 0.0)
            {
                if (! clearlyAtLeast (behind - 3.0, speed, m - 1.0))
                    m = std::min (m, (behind - 3.0) / speed + 1.0);
            }
            else if (behind < 3.0)
                m = 0.0;
        }
        else if (behind < 3.0)
            m = 0.0;
        else if (! clearlyAtLeast (ahead - 3.0 + speed, speed + 1.0, m))
            m = std::min (m, (ahead - 3.0 + speed) / (speed + 1.0));
        if (m < feedbackChunkLength)
            return 0;
    }
    reach = static_cast<int> (m);
    return reach < most ? reach - reach % feedbackChunkLength : reach;
}

int GrainEngine::processChunk (float* left, float* right, float* send, int most, double increment, bool forcedSpawn,
                               int captureLength) noexcept
{
    const auto& timing = *transport;
    const double firstBeat = timing.beat;
    // With feedback a chunk runs 4 samples, or as far as feedbackChunkReach finds after its first sample.
    const int head = writeIndex;
    int n = feedback > 0.0f ? std::min (feedbackChunkLength, most) : most;

    // The chunk's sums start empty before its first sample: a voice taken over or stopped inside the chunk adds
    // what it played up to there at once. They are cleared for all the chunk may take, as its length with feedback
    // is known only after its first sample.
    for (int b = 0; b < 2; ++b)
    {
        std::fill_n (chunk.left[static_cast<size_t> (b)].begin(), most, 0.0f);
        std::fill_n (chunk.right[static_cast<size_t> (b)].begin(), most, 0.0f);
        std::fill_n (chunk.send[static_cast<size_t> (b)].begin(), most, 0.0f);
    }
    std::fill_n (chunk.feedback.begin(), most, 0.0f);

    // Recording, detectors, spawn clock and loop replay, sample by sample; the voices only note where they start.
    chunk.capturedAt = -1;
    for (int i = 0; i < n; ++i)
    {
        chunk.offset = i;
        if (stretchLengthSamples > 0.0)
            clock.stretchCounter = std::fmod (clock.stretchCounter + 1.0, stretchLengthSamples);
        else
            clock.stretchCounter += 1.0;
        if (randomMod > 0.0f)
        {
            vibratoPhase += vibratoHz / fs;
            if (vibratoPhase >= 1.0)
                vibratoPhase -= 1.0;
        }

        const float x = fx::finiteOrZero ((left[i] + right[i]) * 0.5f);
        chunk.input[static_cast<size_t> (i)] = x;
        recordSample (x);

        if (freezeState() == FreezeState::armed)
        {
            captureLoop (captureLength);
            if (freezeState() == FreezeState::looping)
                chunk.capturedAt = i;
        }

        bool fire = false;
        if (! timing.synced)
        {
            clock.countdown -= 1.0;
            if (clock.countdown <= 0.0)
            {
                fire = true;
                float a = 1.0f;
                if (slowEnvelope > 0.0001f)
                    a = 1.0f - (1.0f - std::max (clamp01 (fastEnvelope / slowEnvelope), 0.15f)) * 0.5f;
                const double spread = 1.0 + (2.0 * uniform() - 1.0) * 0.5 * scatter;
                clock.countdown = std::max (1.0, std::trunc (fs / (a * std::max (rate, 0.001f)) * spread));
            }
        }
        else
        {
            clock.phase += increment;
            if (clock.phase >= 1.0)
            {
                clock.phase -= std::floor (clock.phase);
                fire = true;
            }
        }
        if (fire || (forcedSpawn && i == 0))
        {
            const double beat = firstBeat + (sampleInCall + i) * timing.beatsPerSample;
            syncSpawnPosition (beat, timing.synced);
            stretchOffset = 0.0;
            if (stretch > 0.0f && timing.beatsPerSample > 0.0 && stretchLengthSamples > 0.0)
            {
                double position = clock.stretchCounter;
                if (timing.synced)
                {
                    position = std::fmod (beat - timing.barStart, timing.stretchBeats);
                    if (position < 0.0)
                        position += timing.stretchBeats;
                    position /= timing.beatsPerSample;
                }
                stretchOffset = stretch * position;
            }
            captureSpawn (sampleCounter, beat);
            spawnGrain();
        }

        const bool looping = freezeState() == FreezeState::looping;
        if (looping && ! loopHold)
            replayLoop();
        chunk.looping[static_cast<size_t> (i)] = looping;
        ++sampleCounter;
        if (i == 0 && n < most)
            n = std::max (n, feedbackChunkReach (most, head, increment));
    }
    chunk.offset = n;
    sampleInCall += n;

    // The voices over the whole chunk, bank by bank.
    for (int b = 0; b < 2; ++b)
        renderBank (b, n);

    // Mixing, the bus filter and the feedback, sample by sample.
    const auto& liveLeft = chunk.left[0];
    const auto& liveRight = chunk.right[0];
    const auto& liveSend = chunk.send[0];
    // The send bus runs only when the host takes the send, the feedback bus only with feedback.
    const std::array<float, 4> runs{1.0f, 1.0f, send != nullptr ? 1.0f : 0.0f, feedback > 0.0f ? 1.0f : 0.0f};
    const RunningLanes running{fx::FloatLanes::load (runs.data())};
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        const auto at = static_cast<size_t> (chunk.writeAt[k]);
        live.samples[at] = fx::finiteOrZero (chunk.input[k] + feedbackSample * feedback);
        if (chunk.copyToFrozen[k] || i <= chunk.capturedAt)
            frozen.samples[at] = live.samples[at];

        bus.gain += (bus.gainTarget - bus.gain) * busGlide;
        float outLeft = liveLeft[k] * bus.gain, outRight = liveRight[k] * bus.gain, outSend = liveSend[k] * bus.gain;
        const bool looping = chunk.looping[k];
        if (looping || loop.fade > 0.0f)
        {
            const bool fadeIn = looping && ! loopHold;
            loop.fade = std::clamp (loop.fade + (fadeIn ? loop.fadeStep : -loop.fadeStep), 0.0f, 1.0f);
            const float l = chunk.left[1][k] * bus.gain, r = chunk.right[1][k] * bus.gain;
            const float s = chunk.send[1][k] * bus.gain;
            if (loop.fade < 1.0f)
            {
                const float angle = loop.fade * std::numbers::pi_v<float> * 0.5f;
                const float c = std::cos (angle), si = std::sin (angle);
                outLeft = c * outLeft + si * l;
                outRight = c * outRight + si * r;
                outSend = c * outSend + si * s;
                if (loop.fade <= 0.0f && ! fadeIn)
                    banks[1].stop();
            }
            else
            {
                outLeft = l;
                outRight = r;
                outSend = s;
            }
        }

        if (bus.filter != bus.filterTarget || bus.resonance != bus.resonanceTarget)
        {
            auto glide = [this] (float& value, float target)
            {
                value += (target - value) * bus.glide;
                if (std::abs (value - target) < 0.00001f)
                    value = target;
            };
            glide (bus.filter, bus.filterTarget);
            glide (bus.resonance, bus.resonanceTarget);
            const bool arrived = bus.filter == bus.filterTarget && bus.resonance == bus.resonanceTarget;
            if (--bus.refreshCountdown <= 0 || arrived)
            {
                updateFilter();
                bus.refreshCountdown = filterRefreshSamples;
            }
        }

        alignas (16) std::array<float, 4> buses{outLeft, outRight, outSend, chunk.feedback[k] * bus.gain};
        bus.process (fx::FloatLanes::load (buses.data()), running).store (buses.data());
        left[i] = fx::guardOutput (buses[0]);
        right[i] = fx::guardOutput (buses[1]);
        if (send != nullptr)
            send[i] = fx::guardOutput (buses[2]);

        if (feedback > 0.0f)
        {
            const float fed = fx::tanhByExp (buses[3]);
            feedbackSample = std::isfinite (fed) ? fed : 0.0f;
        }
        else
            feedbackSample = 0.0f;
    }
    return n;
}
} // namespace qel::mirrel
