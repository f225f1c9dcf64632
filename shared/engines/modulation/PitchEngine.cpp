/*
 * Shifts pitch by reading a delay line with two heads whose delays grow or shrink steadily,
 * cross-fading between them so that each head can jump back while it is silent. process cuts a
 * block wherever a shift update or a period analysis is due, feeds the analyser, then lets shift
 * write, read and advance the ring sample by sample. updateShift turns the wave phase into ratio,
 * speed and crossfade step, and analysePitch supplies the inputPeriod that splicedDelay aligns to.
 * prepare sizes the ring and buffers, so it has to precede process; the constructor already runs
 * it at 44.1 kHz.
 */
#include "shared/engines/modulation/PitchEngine.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/modulation/PitchWaves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double windowSeconds = 0.01;
    constexpr double shortestWindow = 16.0;
    constexpr double minDelaySeconds = 0.00005;
    constexpr double shortestDelay = 2.0; // the cubic read needs two samples ahead of the read point
    constexpr double lowestPeriodHz = 40.0;
    constexpr double wetRampSeconds = 0.02;
    constexpr double analysisHopSeconds = 0.015;
    constexpr double holdOffSeconds = 0.04;
    constexpr double forcedSpliceSeconds = 0.002;

    constexpr float lowestAnalysedHz = 40.0f;
    constexpr float highestAnalysedHz = 1400.0f;
    constexpr float quietestAnalysedRms = 1.0e-3f;
    constexpr float mostAperiodic = 0.2f;

    constexpr float idleSemitones = 0.01f;

    int nextPowerOfTwo (int n) noexcept
    {
        int size = 1;
        while (size < n)
            size *= 2;
        return size;
    }
} // namespace

PitchEngine::PitchEngine()
{
    prepare (44100.0);
}

void PitchEngine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    const double fs = sampleRate;

    window = std::max (windowSeconds * fs, shortestWindow);
    minDelay = std::max (minDelaySeconds * fs, shortestDelay);
    // Either direction needs one window of travel plus up to one period of alignment beyond
    // minDelay. At 44.1 kHz that is 1102.5 + 441 + 2.205 = 1545.7 samples, so 1553 are asked for
    // below and the ring gets 2048.
    maxDelay = fs / lowestPeriodHz + window + minDelay;
    const int ringLength = nextPowerOfTwo (static_cast<int> (maxDelay) + 8);
    ring.resize (ringLength);

    wetStep = static_cast<float> (1.0 / std::max (wetRampSeconds * fs, 1.0));
    analysisHop = std::max (static_cast<int> (std::lround (analysisHopSeconds * fs)), 1);

    feed.prepare (fs);
    if (! feed.isEnabled())
    {
        // Marking the current write position first makes process wait for a full analysis frame of
        // input pushed after this point.
        feed.setAnalysisMarker (feed.writeCount());
        feed.setEnabled (true);
    }
    analysisBuffer.assign (analysisLength, 0.0f);
    scratchA.reserve (scratchCapacity);
    scratchB.reserve (scratchCapacity);

    fastAttack = timeConstantCoefficient (0.0005, fs);
    fastRelease = timeConstantCoefficient (0.06, fs);
    slowAttack = timeConstantCoefficient (0.015, fs);
    slowRelease = timeConstantCoefficient (0.06, fs);
    holdOffLength = static_cast<int> (holdOffSeconds * fs);
    forcedStep = 1.0 / std::max (forcedSpliceSeconds * fs, 1.0);
    transientThreshold = static_cast<float> (std::pow (10.0, -2.5));

    // reset places head 1 by the sign of speed, so speed has to follow the kept ratio before the
    // call.
    speed = 1.0 - ratio;
    crossfadeStep = std::abs (1.0 - ratio) / window;
    reset();
}

void PitchEngine::reset() noexcept
{
    ring.clear();
    crossfade = 0.0;
    inputPeriod = 0.0;
    samplesToAnalysis = analysisHop;
    // At crossfade 0 head 1 is silent and has just been spliced, while head 2 carries the whole
    // signal halfway through its window.
    delay1 = speed >= 0.0 ? minDelay : minDelay + window;
    delay2 = minDelay + 0.5 * window;
    fastLevel = slowLevel = 0.0f;
    holdOff = 0;
    forcedDistance = 0.0;
    forcedSplice = false;
    phase = 0.0;
    samplesToUpdate = 0;
    updateShift();
    // Jumps straight to the final mix, so a reset does not start with a fade.
    wet = active ? 1.0f : 0.0f;
}

void PitchEngine::setWavePhase (double newPhase) noexcept
{
    if (std::isfinite (newPhase))
        phase = newPhase - std::floor (newPhase);
}

void PitchEngine::updateShift() noexcept
{
    double s = low;
    if (low != high)
    {
        // With low 0 and high 5, a table step of 7/12 gives 2.92, which rounds to 3 semitones.
        // With a range of 0.5 the same step would round to 0 and the pattern would be lost, hence
        // the limit below.
        s = low + modulation::pitchWave (wave, phase) * (high - low);
        // Stepped waves move in whole semitones from the low value, unless the whole range is below one.
        if (modulation::isSteppedPitchWave (wave) && std::abs (high - low) >= 1.0f)
            s = low + std::round (s - low);
    }
    semitones = static_cast<float> (s);

    const double cycle = period >= 1.0 ? period : 1.0; // also when it is not a number
    // The shift above used the phase before this step, so wavePhase reports the one the next
    // update will use.
    phase += updateInterval / cycle;
    if (phase >= 1.0)
        phase -= std::floor (phase);

    // When the shift falls idle, ratio, speed and crossfadeStep keep their last values, so the
    // heads go on moving normally while wet fades out.
    active = std::abs (semitones) >= idleSemitones;
    if (active)
    {
        ratio = static_cast<float> (std::exp2 (s / 12.0));
        speed = 1.0 - ratio;
        crossfadeStep = std::abs (1.0 - ratio) / window;
    }
    else if (wet == 0.0f)
    {
        // Faded out: park the heads where a new shift in the coming direction can start cleanly.
        crossfade = 0.5;
        // At 0.5 head 1 has the full gain. Delays grow when shifting down, so the heads wait at
        // the shortest delay; they shrink when shifting up, so the heads wait a window plus a
        // period back.
        delay1 = delay2 = std::min (low, high) < 0.0f ? minDelay : minDelay + window + inputPeriod;
    }
}

bool PitchEngine::transientStarts (float level) noexcept
{
    // The slow follower tracks the fast one, not the level itself. Both run before the hold-off
    // test, so they are up to date when it expires.
    fastLevel += (level > fastLevel ? fastAttack : fastRelease) * (level - fastLevel);
    slowLevel += (fastLevel > slowLevel ? slowAttack : slowRelease) * (fastLevel - slowLevel);

    if (holdOff > 0)
    {
        --holdOff;
        return false;
    }
    // Only a positive speed, a downward shift, qualifies: there a splice brings the head to the
    // shortest delay, next to the new attack.
    return active && speed > 0.0 && fastLevel > transientThreshold && fastLevel > 2.0f * slowLevel;
}

double PitchEngine::splicedDelay (double other, double alignment) const noexcept
{
    // Shifting down, the new head starts at the shortest delay and moves back; shifting up, it starts one window
    // plus a period back and moves forward. Either way it then lines up with the other head modulo the input's
    // period, so that the two heads read the same point of the waveform.
    const double start = speed >= 0.0 ? minDelay : minDelay + window + alignment;
    // An unknown period (0) or NaN gives the plain start without alignment.
    if (! (alignment > 0.0))
        return start;
    // With minDelay 2.205, the other head at 222.705 and a period of 100, the remainder of 220.5
    // is 20.5, so the new delay is 22.705: exactly two periods from the other head.
    if (speed >= 0.0)
        return start + std::fmod (std::max (other - start, 0.0), alignment);
    return std::min (start - std::fmod (std::max (start - other, 0.0), alignment), maxDelay);
}

void PitchEngine::advanceCrossfade() noexcept
{
    double step = crossfadeStep;
    if (forcedDistance > 0.0)
    {
        // A forced run may only speed the crossfade up; a large shift that is already faster keeps
        // its own step.
        step = std::max (crossfadeStep, forcedStep);
        forcedDistance -= step;
    }

    const double previous = crossfade;
    crossfade += step;
    if (crossfade >= 1.0)
    {
        crossfade -= 1.0;
        // Head 1 has gain 0 at the wrap and head 2 has gain 0 at 0.5, so each delay can jump here
        // without a click. The first splice reached clears forcedSplice, which lets the second
        // align again.
        delay1 = splicedDelay (delay2, forcedSplice ? 0.0 : inputPeriod);
        forcedSplice = false;
    }
    if (previous < 0.5 && crossfade >= 0.5)
    {
        delay2 = splicedDelay (delay1, forcedSplice ? 0.0 : inputPeriod);
        forcedSplice = false;
    }
}

void PitchEngine::shift (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         int numSamples) noexcept
{
    // The samples are read into a and b before any output is written, so the outputs may be the
    // input buffers.
    const bool mono = inLeft == inRight;

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = finiteOrZero (inLeft[i]);
        const float b = mono ? a : finiteOrZero (inRight[i]);
        ring.write (a, b);

        if (transientStarts (std::max (std::abs (a), std::abs (b))))
        {
            // Run the crossfade quickly through both splice points, the first without period alignment.
            forcedSplice = true;
            // From 0.3 the distance is 0.7, passing 0.5 and ending at 1; from 0.7 it is 0.8,
            // passing 1 and ending at 1.5. At 44.1 kHz the first case takes about 62 samples.
            forcedDistance = (crossfade < 0.5 ? 1.0 : 1.5) - crossfade;
            holdOff = holdOffLength;
        }

        // sin² for head 1 and the remainder for head 2 add up to 1, so aligned heads keep a
        // constant level.
        const float s = std::sin (std::numbers::pi_v<float> * static_cast<float> (crossfade));
        const float t = s * s;
        const auto d1 = static_cast<float> (delay1), d2 = static_cast<float> (delay2);
        // Each head reads both channels at once: the left in lane 0, the right in lane 1.
        float heads[FloatLanes::size];
        (FloatLanes::broadcast (t) * ring.readCubic (d1) + FloatLanes::broadcast (1.0f - t) * ring.readCubic (d2))
            .store (heads);

        wet = active ? std::min (wet + wetStep, 1.0f) : std::max (wet - wetStep, 0.0f);
        const float left = a + wet * (heads[0] - a);
        outLeft[i] = left;
        outRight[i] = mono ? left : b + wet * (heads[1] - b);

        delay1 = std::clamp (delay1 + speed, minDelay, maxDelay);
        delay2 = std::clamp (delay2 + speed, minDelay, maxDelay);
        advanceCrossfade();

        ring.advance();
    }
}

void PitchEngine::analysePitch() noexcept
{
    feed.copyNewest (analysisBuffer.data(), analysisLength);
    const auto reading = YinPitchDetector::detect (analysisBuffer.data(), analysisLength, feed.decimatedRate(),
                                                   scratchA, scratchB, lowestAnalysedHz, highestAnalysedHz);
    const bool usable =
        reading.frequency > 0.0f && reading.rms >= quietestAnalysedRms && reading.aperiodicity <= mostAperiodic;
    // Converts to full-rate samples, the unit of the delays: 220 Hz at 44.1 kHz gives 200.45. A
    // quiet or unclear reading gives 0, which turns alignment off.
    inputPeriod = usable ? sampleRate / reading.frequency : 0.0;
}

void PitchEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                           int numSamples) noexcept
{
    if (inLeft == nullptr || outLeft == nullptr || outRight == nullptr)
        return;
    if (inRight == nullptr)
        inRight = inLeft;
    const bool mono = inRight == inLeft;

    for (int done = 0; done < numSamples;)
    {
        if (samplesToUpdate <= 0)
        {
            updateShift();
            samplesToUpdate = updateInterval;
        }
        // All three limits are at least 1 here, so the loop always moves on, and no run crosses an
        // update or analysis point.
        const int length = std::min ({numSamples - done, samplesToUpdate, samplesToAnalysis});

        // The feed has to see the input before shift, which overwrites it when processing in
        // place.
        feed.push (inLeft + done, mono ? nullptr : inRight + done, length);
        shift (inLeft + done, inRight + done, outLeft + done, outRight + done, length);

        samplesToUpdate -= length;
        samplesToAnalysis -= length;
        if (samplesToAnalysis <= 0)
        {
            samplesToAnalysis = analysisHop;
            // While pitchIsCurrent is off, the last inputPeriod stays in use.
            if (pitchIsCurrent && feed.samplesSinceMarker() >= static_cast<std::uint32_t> (analysisLength))
                analysePitch();
        }
        done += length;
    }
}
} // namespace qel::fx
