#include "shared/engines/delay/ModDelayLine.h"

#include "shared/engines/dsp/FastLogExp.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/LaneMaths.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/RationalTanh.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

namespace qel::fx
{
namespace
{
    constexpr double ringSeconds = 6.1;
    constexpr int ringMargin = 4; // samples
    constexpr float minimumDelay = 2.0f, maximumDelaySeconds = 6.0f;
    constexpr float wideOffsetSeconds = 0.018f;
    constexpr float maximumFeedback = 0.86f;

    constexpr double glideHz = 2.6;
    constexpr double crossfadeSeconds = 0.02, modeChangeSeconds = 0.03;
    constexpr float settleDistance = 0.0001f; // saturation and ducking land on their targets below this

    constexpr double driftRateHz = 0.42;
    constexpr std::array<double, 2> driftRates{1.0, 0.83}; // left, right
    constexpr std::array<double, 2> driftStartPhases{0.0, 0.27};
    constexpr float driftDepthSeconds = 0.0032f;
    // The drift's darkening: 20 kHz at no drift, 6 kHz at full drift, never below 1400 Hz.
    constexpr double brightestHz = 20000.0, darkeningPerDrift = 0.3, darkestHz = 1400.0;
    constexpr double lowPassLimitShare = 0.4; // of the sample rate; a corner above it needs no filter

    // Ducker: an envelope with a 0.5 ms attack against one with 25 ms, both releasing in 120 ms.
    constexpr double fastAttackSeconds = 0.0005, slowAttackSeconds = 0.025, releaseSeconds = 0.12;
    constexpr float deepestDuck = 0.63f; // -4 dB
    constexpr float envelopeFloor = 1e-9f;

    constexpr float tailFloorGain = 0.001f; // -60 dB
    constexpr float noFeedback = 0.001f;
    constexpr float unfedTailFactor = 1.5f;
    constexpr float longestTailSeconds = 30.0f;

    [[nodiscard]] float smoothStep (float x) noexcept
    {
        return (3.0f - 2.0f * x) * x * x;
    }

    /** A constant as a float or in every lane, for code written once for both. */
    template <typename Value>
    [[nodiscard]] Value splat (float x) noexcept
    {
        if constexpr (std::is_same_v<Value, FloatLanes>)
            return FloatLanes::broadcast (x);
        else
            return x;
    }

    [[nodiscard]] float positiveOrZero (float x) noexcept
    {
        return std::isfinite (x) && x > 0.0f ? x : 0.0f;
    }

    [[nodiscard]] float approach (float value, float target, float coefficient) noexcept
    {
        value += (target - value) * coefficient;
        return std::abs (target - value) < settleDistance ? target : value;
    }
} // namespace

void ModDelayLine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    glide = onePoleCoefficient (glideHz, sampleRate);
    fadeStep = static_cast<float> (1.0 / std::max (crossfadeSeconds * sampleRate, 1.0));
    modeBlendStep = static_cast<float> (1.0 / std::max (modeChangeSeconds * sampleRate, 1.0));

    const int length = ringMargin + static_cast<int> (ringSeconds * sampleRate);
    for (auto& tap : taps)
        tap.ring.resize (length);

    attack05 = timeConstantCoefficient (fastAttackSeconds, sampleRate);
    time25 = timeConstantCoefficient (slowAttackSeconds, sampleRate);
    time120 = timeConstantCoefficient (releaseSeconds, sampleRate);

    updateOffsetTargets();
    updateDrift();
    reset();
}

void ModDelayLine::reset() noexcept
{
    for (std::size_t c = 0; c < taps.size(); ++c)
    {
        auto& tap = taps[c];
        tap.ring.clear();
        tap.offset = tap.offsetTarget;
        tap.outputLowPass = tap.feedbackLowPass = 0.0f;
        tap.fastEnvelope = tap.slowEnvelope = 0.0f;
        tap.driftPhase.setPhase (driftStartPhases[c]);
    }
    modeBlend = 1.0f;
}

void ModDelayLine::snapToTargets() noexcept
{
    for (auto& tap : taps)
    {
        tap.smoothDelay = tap.currentDelay = tap.previousDelay = tap.targetDelay;
        tap.fade = 1.0f;
        tap.offset = tap.offsetTarget;
    }
    saturation = saturationTarget;
    ducking = duckingTarget;
    modeBlend = 1.0f;
}

void ModDelayLine::setTimes (float leftSeconds, float rightSeconds) noexcept
{
    const auto toSamples = [this] (float seconds)
    {
        const double samples = std::isfinite (seconds) ? sampleRate * seconds : 0.0;
        return static_cast<float> (std::clamp (samples, double (minimumDelay), maximumDelaySeconds * sampleRate));
    };
    taps[0].targetDelay = toSamples (leftSeconds);
    taps[1].targetDelay = toSamples (rightSeconds);
}

void ModDelayLine::setHeardLead (float samples) noexcept
{
    heardLead = std::max (finiteOrZero (samples), 0.0f);
}

void ModDelayLine::setFeedback (float amount) noexcept
{
    feedback = std::clamp (finiteOrZero (amount), 0.0f, 1.0f) * maximumFeedback;
}

void ModDelayLine::setMode (int newMode) noexcept
{
    newMode = std::clamp (newMode, int (normal), int (pingPong));
    if (newMode == mode)
        return;
    fromWeights = modeWeights();
    modeBlend = 0.0f;
    mode = newMode;
    updateOffsetTargets();
}

void ModDelayLine::setDrift (float amount) noexcept
{
    amount = std::clamp (finiteOrZero (amount), 0.0f, 1.0f);
    if (amount != drift)
    {
        drift = amount;
        updateDrift();
    }
}

void ModDelayLine::setSaturation (float drive) noexcept
{
    saturationTarget = positiveOrZero (drive);
}

void ModDelayLine::setDucking (float exponent) noexcept
{
    duckingTarget = positiveOrZero (exponent);
}

void ModDelayLine::updateOffsetTargets() noexcept
{
    taps[0].offsetTarget = 0.0f;
    taps[1].offsetTarget = mode == wide ? static_cast<float> (wideOffsetSeconds * sampleRate) : 0.0f;
}

void ModDelayLine::updateDrift() noexcept
{
    const double cornerHz =
        std::clamp (brightestHz * std::pow (darkeningPerDrift, double (drift)), darkestHz, brightestHz);
    driftLowPass = cornerHz >= lowPassLimitShare * sampleRate ? 1.0f : onePoleCoefficient (cornerHz, sampleRate);
    driftDepth = static_cast<float> (drift * driftDepthSeconds * sampleRate);
    for (std::size_t c = 0; c < taps.size(); ++c)
        taps[c].driftPhase.setStep (driftRates[c] * driftRateHz / sampleRate);
}

void ModDelayLine::DriftOscillator::setPhase (double cycles) noexcept
{
    cosine = std::cos (2.0 * std::numbers::pi * cycles);
    sine = std::sin (2.0 * std::numbers::pi * cycles);
    place = 0;
    groupsTurned = 0;
}

void ModDelayLine::DriftOscillator::setStep (double cyclesPerSample) noexcept
{
    stepCosine = std::cos (2.0 * std::numbers::pi * group * cyclesPerSample);
    stepSine = std::sin (2.0 * std::numbers::pi * group * cyclesPerSample);
    for (std::size_t k = 0; k < group; ++k)
    {
        placeCosine[k] = std::cos (2.0 * std::numbers::pi * double (k + 1) * cyclesPerSample);
        placeSine[k] = std::sin (2.0 * std::numbers::pi * double (k + 1) * cyclesPerSample);
    }
}

void ModDelayLine::DriftOscillator::nextGroup() noexcept
{
    const double c = cosine;
    cosine = c * stepCosine - sine * stepSine;
    sine = sine * stepCosine + c * stepSine;

    // Against the slow growth of rounding errors; counted in groups, so that it falls on the same samples whatever
    // the blocks.
    constexpr unsigned int renormalisePeriod = 1024;
    if (++groupsTurned == renormalisePeriod)
    {
        groupsTurned = 0;
        const double scale = 1.0 / std::sqrt (cosine * cosine + sine * sine);
        cosine *= scale;
        sine *= scale;
    }
}

ModDelayLine::Weights ModDelayLine::modeWeights() const noexcept
{
    const float blend = modeBlend >= 1.0f ? 1.0f : smoothStep (modeBlend);
    Weights weights;
    for (std::size_t k = 0; k < weights.size(); ++k)
        weights[k] = (1.0f - blend) * fromWeights[k] + (static_cast<int> (k) == mode ? blend : 0.0f);
    return weights;
}

float ModDelayLine::tailSeconds() const noexcept
{
    const float longest = static_cast<float> (std::max (taps[0].targetDelay, taps[1].targetDelay) / sampleRate);
    if (feedback <= noFeedback)
        return unfedTailFactor * longest;
    return std::min (longest * (1.0f + std::log (tailFloorGain) / std::log (feedback)), longestTailSeconds);
}

// The shortest delay any read of the next samples can reach: below it the reads of a chunk touch only samples
// written before the chunk, so that a chunk reads everything first and writes afterwards as the sample loop did.
float ModDelayLine::shortestReach() const noexcept
{
    float shortest = std::numeric_limits<float>::max();
    for (const auto& tap : taps)
    {
        const double glideFloor =
            std::min (tap.smoothDelay, double (tap.targetDelay)) + std::min (tap.offset, double (tap.offsetTarget));
        const float heardFloor = std::max (static_cast<float> (glideFloor) - heardLead, float (minimumDelay));
        shortest = std::min ({shortest, heardFloor, tap.currentDelay, tap.previousDelay, tap.targetDelay});
    }
    return shortest - driftDepth;
}

// The drift's sway of both sides over a chunk, a group of eight samples at a time; 0 without drift. The padding past n
// holds the sway of the samples after the chunk, or 0.
void ModDelayLine::swayChunk (int n, Sides& sway) noexcept
{
    constexpr int group = DriftOscillator::group;
    static_assert (maximumChunk % group == 0); // whole groups fit the chunk
    const int laned = (n + FloatLanes::size - 1) / FloatLanes::size * FloatLanes::size;
    const float depth = driftDepth;
    if (! (depth > 0.0f))
    {
        for (auto& side : sway)
            std::fill_n (side.begin(), laned, 0.0f);
        return;
    }
    for (std::size_t c = 0; c < taps.size(); ++c)
    {
        // Whole groups from the start of the one that holds the chunk's first sample, on through the padding: straight
        // into the chunk when it starts a group, as it does in blocks of a multiple of eight.
        auto oscillator = taps[c].driftPhase;
        const int start = oscillator.place, end = start + n;
        std::array<float, maximumChunk + group> grouped;
        float* const out = start == 0 ? sway[c].data() : grouped.data();
        for (int g = 0; g < start + laned; g += group)
        {
            oscillator.groupSines (depth, out + g);
            if (g + group <= end)
                oscillator.nextGroup();
        }
        oscillator.place = end % group;
        taps[c].driftPhase = oscillator;
        if (start != 0)
            std::copy_n (grouped.begin() + start, laned, sway[c].begin());
    }
}

// The ring is written only after the chunk, so the sample j steps into it is read j samples nearer (exact in float).
// Settled times (the glides no longer move, no crossfade runs or is due) leave only the drift to move the reads.
// Returns true when the recirculating tap read at the heard one's delays throughout: fed is then left unwritten, for
// the caller to take from heard.
bool ModDelayLine::readTap (Tap& tap, int n, const float* sway, float* heard, float* fed) noexcept
{
    const auto settled = [this] (double value, double target) { return value + (target - value) * glide == value; };
    if (settled (tap.smoothDelay, tap.targetDelay) && settled (tap.offset, tap.offsetTarget) && tap.fade >= 1.0f &&
        std::abs (tap.targetDelay - tap.currentDelay) <= 1.0f)
        return readSettledTap (tap, n, sway, heard, fed);
    readMovingTap (tap, n, sway, heard, fed);
    return false;
}

bool ModDelayLine::readSettledTap (const Tap& tap, int n, const float* sway, float* heard, float* fed) const noexcept
{
    const float heardBase =
        std::max (static_cast<float> (tap.smoothDelay + tap.offset) - heardLead, float (minimumDelay));

    // Four samples at a time; heard and fed hold maximumChunk samples, a whole number of lanes.
    constexpr int lanes = FloatLanes::size;
    static_assert (maximumChunk % lanes == 0);
    const int laned = (n + lanes - 1) / lanes * lanes;
    static constexpr std::array<float, lanes> firstSteps{0.0f, 1.0f, 2.0f, 3.0f};
    const auto steps = FloatLanes::load (firstSteps.data());
    std::array<float, maximumChunk> delays;
    const auto readFrom = [&] (float base, float* out)
    {
        for (int j = 0; j < laned; j += lanes)
            ((FloatLanes::broadcast (base) + FloatLanes::load (sway + j)) -
             (FloatLanes::broadcast (static_cast<float> (j)) + steps))
                .store (delays.data() + j);
        tap.ring.readCubicRun (delays.data(), out, laned);
    };

    // Equal bases give equal delays, and so the heard read serves the recirculating tap as well.
    readFrom (heardBase, heard);
    if (heardBase == tap.currentDelay)
        return true;
    readFrom (tap.currentDelay, fed);
    return false;
}

void ModDelayLine::readMovingTap (Tap& tap, int n, const float* sway, float* heard, float* fed) const noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const auto read = [&tap, ahead = static_cast<float> (j)] (float delay) noexcept
        { return tap.ring.readCubic (delay - ahead); };

        tap.smoothDelay += (tap.targetDelay - tap.smoothDelay) * glide;
        tap.offset += (tap.offsetTarget - tap.offset) * glide;

        if (tap.fade >= 1.0f && std::abs (tap.targetDelay - tap.currentDelay) > 1.0f)
        {
            tap.previousDelay = tap.currentDelay;
            tap.currentDelay = tap.targetDelay;
            tap.fade = 0.0f;
        }

        // The heard tap glides, so a time change bends the pitch; the recirculating tap crossfades to the new time.
        const float heardDelay =
            std::max (static_cast<float> (tap.smoothDelay + tap.offset) - heardLead, float (minimumDelay)) + sway[j];
        heard[j] = read (heardDelay);

        if (tap.fade < 1.0f)
        {
            const float progress = tap.fade;
            const float toNew = read (tap.currentDelay + sway[j]);
            const float fromOld = read (tap.previousDelay + sway[j]);
            tap.fade = std::min (tap.fade + fadeStep, 1.0f);
            fed[j] = fromOld + smoothStep (progress) * (toNew - fromOld);
        }
        else
        {
            const float fedDelay = tap.currentDelay + sway[j];
            fed[j] = fedDelay == heardDelay ? heard[j] : read (fedDelay);
        }
    }
}

// The drift's darkening of what both sides hear and feed back: four one-pole recursions, side by side. A side whose
// recirculating tap read with the heard one (fedIsHeard) takes fed from heard; and when both sides did, with each
// side's two filters standing at the same value, one recursion a side serves what it hears and what it feeds back.
void ModDelayLine::darken (int n, Sides& heard, Sides& fed, const std::array<bool, 2>& fedIsHeard) noexcept
{
    const bool filtered = driftLowPass < 1.0f;
    bool shared = true;
    for (std::size_t c = 0; c < taps.size(); ++c)
        shared = shared && fedIsHeard[c] && (! filtered || taps[c].outputLowPass == taps[c].feedbackLowPass);
    const auto takeFedFromHeard = [&heard, &fed, n] (std::size_t c)
    { std::copy_n (heard[c].begin(), n, fed[c].begin()); };

    if (! shared)
        for (std::size_t c = 0; c < taps.size(); ++c)
            if (fedIsHeard[c])
                takeFedFromHeard (c);
    if (filtered)
    {
        // The states live in locals over the loops: in the taps, every store to the chunk could change them.
        const float a = driftLowPass;
        auto& [left, right] = taps;
        float heardLeft = left.outputLowPass, fedLeft = left.feedbackLowPass;
        float heardRight = right.outputLowPass, fedRight = right.feedbackLowPass;
        if (shared)
        {
            for (int j = 0; j < n; ++j)
            {
                const auto k = static_cast<std::size_t> (j);
                heard[0][k] = heardLeft += (heard[0][k] - heardLeft) * a;
                heard[1][k] = heardRight += (heard[1][k] - heardRight) * a;
            }
            fedLeft = heardLeft;
            fedRight = heardRight;
        }
        else
        {
            for (int j = 0; j < n; ++j)
            {
                const auto k = static_cast<std::size_t> (j);
                heard[0][k] = heardLeft += (heard[0][k] - heardLeft) * a;
                fed[0][k] = fedLeft += (fed[0][k] - fedLeft) * a;
                heard[1][k] = heardRight += (heard[1][k] - heardRight) * a;
                fed[1][k] = fedRight += (fed[1][k] - fedRight) * a;
            }
        }
        left.outputLowPass = heardLeft;
        left.feedbackLowPass = fedLeft;
        right.outputLowPass = heardRight;
        right.feedbackLowPass = fedRight;
    }
    if (shared)
        for (std::size_t c = 0; c < taps.size(); ++c)
            takeFedFromHeard (c);
}

// The feedback path over a chunk: the saturator, then the transient ducker, into fed in place. The saturator and the
// ducker's power work on several samples at once; the ducker's envelopes of both sides run side by side.
//
// The lanes run on past n to a whole number of them, through the padding, which holds values they cannot trip on.
void ModDelayLine::saturate (int n, const Ramp& drive, float* fed) const noexcept
{
    const int laned = (n + FloatLanes::size - 1) / FloatLanes::size * FloatLanes::size;
    std::fill (fed + n, fed + laned, 0.0f);

    // tanh (s x) / s, by the rational fit: a quarter fewer instructions than through an exponential, and within
    // 4e-7 of tanh.
    const auto shaped = [] (FloatLanes x, FloatLanes s) { return lanesRationalTanh (s * x) / s; };
    if (drive.steady)
    {
        if (const float s = drive.values[0]; s > 0.0f)
            for (int j = 0; j < laned; j += FloatLanes::size)
                shaped (FloatLanes::load (fed + j), FloatLanes::broadcast (s)).store (fed + j);
    }
    else
    {
        // A drive of 0 leaves its sample as it is (the padding's too).
        std::array<float, maximumChunk> s;
        std::copy_n (drive.values.begin(), n, s.begin());
        std::fill (s.begin() + n, s.begin() + laned, 0.0f);
        const auto zero = FloatLanes::broadcast (0.0f);
        for (int j = 0; j < laned; j += FloatLanes::size)
        {
            const auto x = FloatLanes::load (fed + j), s4 = FloatLanes::load (s.data() + j);
            whereBelow (zero, s4, shaped (x, s4), x).store (fed + j);
        }
    }
}

// The four envelopes side by side, lanes fast left, fast right, slow left, slow right: each lane takes the same steps
// as a scalar follower. The levels come four samples at a time, turned from four samples of a side in a lane into
// a sample's four lanes; the ratios come afterwards, four samples of a side in one division.
void ModDelayLine::followEnvelopes (int n, const Sides& fed, Sides& ratio) noexcept
{
    const auto attack = FloatLanes::of (attack05, attack05, time25, time25);
    const auto release = FloatLanes::broadcast (time120);
    const auto floor = FloatLanes::broadcast (envelopeFloor);
    auto envelopes =
        FloatLanes::of (taps[0].fastEnvelope, taps[1].fastEnvelope, taps[0].slowEnvelope, taps[1].slowEnvelope);
    std::array<FloatLanes, maximumChunk> floored; // the envelopes of each sample, lifted off 0
    for (int j = 0; j < n; j += FloatLanes::size)
    {
        // Rows left, right, left, right become each sample's (left, right, left, right).
        std::array<FloatLanes, FloatLanes::size> levels{abs (FloatLanes::load (fed[0].data() + j)),
                                                        abs (FloatLanes::load (fed[1].data() + j))};
        levels[2] = levels[0];
        levels[3] = levels[1];
        transpose (levels[0], levels[1], levels[2], levels[3]);
        const int m = std::min (FloatLanes::size, n - j);
        for (int k = 0; k < m; ++k)
        {
            const auto level = levels[static_cast<std::size_t> (k)];
            envelopes = envelopes + (level - envelopes) * whereBelow (envelopes, level, attack, release);
            floored[static_cast<std::size_t> (j + k)] = envelopes + floor;
        }
    }

    // The padding gives ratios of 1.
    const int laned = (n + FloatLanes::size - 1) / FloatLanes::size * FloatLanes::size;
    std::fill (floored.begin() + n, floored.begin() + laned, FloatLanes::broadcast (1.0f));
    for (int j = 0; j < laned; j += FloatLanes::size)
    {
        const auto k = static_cast<std::size_t> (j);
        // Four samples' lanes turned into four lanes of samples: fast left, fast right, slow left, slow right.
        FloatLanes fastLeft = floored[k], fastRight = floored[k + 1], slowLeft = floored[k + 2],
                   slowRight = floored[k + 3];
        transpose (fastLeft, fastRight, slowLeft, slowRight);
        (slowLeft / fastLeft).store (ratio[0].data() + j);
        (slowRight / fastRight).store (ratio[1].data() + j);
    }

    float settled[FloatLanes::size];
    envelopes.store (settled);
    for (std::size_t c = 0; c < taps.size(); ++c)
    {
        taps[c].fastEnvelope = settled[c];
        taps[c].slowEnvelope = settled[c + 2];
    }
}

// Pulls transients in the recirculating signal down, by at most 4 dB. A fast envelope at or below the slow one gives a
// ratio of 1 or more, held at 1, and so a gain of exactly 1.
void ModDelayLine::duck (int n, const Ramp& exponent, const float* ratio, float* fed) const noexcept
{
    const int laned = (n + FloatLanes::size - 1) / FloatLanes::size * FloatLanes::size;
    if (exponent.steady)
    {
        if (const float power = exponent.values[0]; power > 0.0f)
            for (int j = 0; j < laned; j += FloatLanes::size)
            {
                const auto r = min (FloatLanes::load (ratio + j), FloatLanes::broadcast (1.0f));
                const auto gain = max (lanesExp2 (FloatLanes::broadcast (power) * lanesLog2 (r)),
                                       FloatLanes::broadcast (deepestDuck));
                (FloatLanes::load (fed + j) * gain).store (fed + j);
            }
    }
    else
    {
        for (int j = 0; j < n; ++j)
            if (const float power = exponent.values[static_cast<std::size_t> (j)]; power > 0.0f)
                fed[j] *= std::max (fastExp2 (power * fastLog2 (std::min (ratio[j], 1.0f))), deepestDuck);
    }
}

void ModDelayLine::Ramp::follow (float& value, float target, float coefficient, int n) noexcept
{
    steady = value == target;
    for (int j = 0; j < (steady ? 1 : n); ++j)
        values[static_cast<std::size_t> (j)] = value = approach (value, target, coefficient);
}

void ModDelayLine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            int numSamples) noexcept
{
    if (taps[0].ring.isEmpty()) // not prepared
    {
        std::fill (outLeft, outLeft + std::max (numSamples, 0), 0.0f);
        std::fill (outRight, outRight + std::max (numSamples, 0), 0.0f);
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        // A read reaches two samples newer than its delay (the cubic's last point), so that a chunk can run to the
        // whole part of the shortest delay less 2 before its reads would meet its own samples.
        constexpr float readAhead = 2.0f;
        const int reach = static_cast<int> (std::max (shortestReach() - readAhead, 1.0f));
        const int n = std::min ({numSamples - done, maximumChunk, reach});
        const int completed = processChunk (inLeft + done, inRight + done, outLeft + done, outRight + done, n);
        done += completed;
        if (completed < n) // a runaway
        {
            std::fill (outLeft + done, outLeft + numSamples, 0.0f);
            std::fill (outRight + done, outRight + numSamples, 0.0f);
            reset();
            return;
        }
    }
}

// What enters the rings over a chunk: the input and the feedback as the mode routes them, or while the mode changes,
// the blend of the old routing and the new. A steady mode routes four samples at a time.
void ModDelayLine::route (int n, const float* inLeft, const float* inRight, const Sides& fed, Sides& written) noexcept
{
    const int laned = (n + FloatLanes::size - 1) / FloatLanes::size * FloatLanes::size;
    Sides in;
    for (int j = 0; j < n; ++j)
    {
        in[0][static_cast<std::size_t> (j)] = finiteOrZero (inLeft[j]);
        in[1][static_cast<std::size_t> (j)] = finiteOrZero (inRight[j]);
    }
    for (auto& side : in)
        std::fill (side.begin() + n, side.begin() + laned, 0.0f);

    const auto routed = [this] (int row, auto left, auto right, auto fedLeft, auto fedRight)
    {
        using Value = decltype (left);
        const Value gain = splat<Value> (feedback);
        const Value mono = splat<Value> (0.5f) * (left + right);
        switch (row)
        {
        case wide:
            return std::array<Value, 2>{gain * fedLeft + mono, gain * fedRight + mono};
        case pingPong:
            return std::array<Value, 2>{gain * fedRight + mono, gain * fedLeft};
        default:
            return std::array<Value, 2>{gain * fedLeft + left, gain * fedRight + right};
        }
    };

    if (modeBlend >= 1.0f)
    {
        for (int j = 0; j < laned; j += FloatLanes::size)
        {
            const auto values = routed (mode, FloatLanes::load (in[0].data() + j), FloatLanes::load (in[1].data() + j),
                                        FloatLanes::load (fed[0].data() + j), FloatLanes::load (fed[1].data() + j));
            values[0].store (written[0].data() + j);
            values[1].store (written[1].data() + j);
        }
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        const auto weights = modeWeights();
        std::array<float, 2> sum{};
        for (int row = 0; row < 3; ++row)
            if (const float weight = weights[static_cast<std::size_t> (row)]; weight > 0.0f)
            {
                const auto values = routed (row, in[0][k], in[1][k], fed[0][k], fed[1][k]);
                sum[0] += weight * values[0];
                sum[1] += weight * values[1];
            }
        written[0][k] = sum[0];
        written[1][k] = sum[1];
        modeBlend = std::min (modeBlend + modeBlendStep, 1.0f);
    }
}

// How many samples of a chunk, from its start, have every heard and written value within the guard's limit.
int ModDelayLine::samplesWithinLimit (int n, const Sides& heard, const Sides& written) noexcept
{
    const auto withinLimit = [] (float x) { return std::abs (x) <= outputGuardLimit; };
    // Almost always all of them: first a pass four samples at a time with no early way out. A lane holds 1 while
    // its values lie within the limit, and falls to 0 for one beyond it or not a number.
    const auto limit =
        FloatLanes::broadcast (std::nextafter (outputGuardLimit, std::numeric_limits<float>::infinity()));
    const auto one = FloatLanes::broadcast (1.0f), zero = FloatLanes::broadcast (0.0f);
    auto within = one;
    int j = 0;
    for (; j + FloatLanes::size <= n; j += FloatLanes::size)
        for (const float* side : {heard[0].data(), heard[1].data(), written[0].data(), written[1].data()})
            within = min (within, whereBelow (abs (FloatLanes::load (side + j)), limit, one, zero));
    float lanes[FloatLanes::size];
    within.store (lanes);
    bool all = lanes[0] == 1.0f && lanes[1] == 1.0f && lanes[2] == 1.0f && lanes[3] == 1.0f;
    for (; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        all = all && withinLimit (heard[0][k]) && withinLimit (heard[1][k]) && withinLimit (written[0][k]) &&
              withinLimit (written[1][k]);
    }
    if (all)
        return n;
    for (j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        if (! (withinLimit (heard[0][k]) && withinLimit (heard[1][k]) && withinLimit (written[0][k]) &&
               withinLimit (written[1][k])))
            return j;
    }
    return n;
}

int ModDelayLine::processChunk (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                int n) noexcept
{
    Ramp drive, exponent;
    drive.follow (saturation, saturationTarget, glide, n);
    exponent.follow (ducking, duckingTarget, glide, n);

    Sides sway, heard, fed, ratio;
    swayChunk (n, sway);
    std::array<bool, 2> fedIsHeard{};
    for (std::size_t c = 0; c < taps.size(); ++c)
        fedIsHeard[c] = readTap (taps[c], n, sway[c].data(), heard[c].data(), fed[c].data());
    darken (n, heard, fed, fedIsHeard);
    for (auto& side : fed)
        saturate (n, drive, side.data());
    followEnvelopes (n, fed, ratio);
    for (std::size_t c = 0; c < taps.size(); ++c)
        duck (n, exponent, ratio[c].data(), fed[c].data());

    Sides written;
    route (n, inLeft, inRight, fed, written);

    // A runaway (or a value that is not a number) ends the chunk at its first sample: the rest of the block is
    // silenced and the line starts afresh.
    const int good = samplesWithinLimit (n, heard, written);
    std::copy_n (heard[0].begin(), good, outLeft);
    std::copy_n (heard[1].begin(), good, outRight);
    for (std::size_t c = 0; c < taps.size(); ++c)
        taps[c].ring.writeRun (written[c].data(), good);
    return good;
}
} // namespace qel::fx
