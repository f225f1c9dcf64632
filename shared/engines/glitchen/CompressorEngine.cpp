#include "shared/engines/glitchen/CompressorEngine.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/LaneMaths.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/SilentBlock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr float kneeHalfWidthDb = 6.0f;
    constexpr float referenceLevelDb = -20.96f; // level at which the makeup restores the gain change
    constexpr float detectorOffsetDb = -0.96f;
    constexpr float silentPower = 1e-18f;
    constexpr float trackingFloorDb = -50.0f; // quieter programme freezes the makeup tracking
    constexpr float offsetLimitDb = 18.0f;
    constexpr float lowestAutoMakeupDb = -12.0f, highestAutoMakeupDb = 48.0f;
    constexpr float sideChainFlush = 1e-20f;

    constexpr double detectorSeconds = 0.024, settingSeconds = 0.02;
    constexpr double slowSeconds = 8.0, offsetSeconds = 4.0;
    constexpr double meterEntrySeconds = 0.005;

    // Decibels through base 2, four samples at a time by the lane approximations of 2^x and log2 (within 3e-7
    // relative, far below anything heard).
    constexpr float log2Of10 = std::numbers::ln10_v<float> / std::numbers::ln2_v<float>;
    constexpr float powerDbPerOctave = 10.0f / log2Of10, octavesPerGainDb = log2Of10 / 20.0f,
                    octavesPerPowerDb = log2Of10 / 10.0f;

    /** out[i] = f (in[i]) for the first count values, four at a time (the arrays hold whole groups of four). */
    template <std::size_t size, typename Lanes>
    void inLanes (const std::array<float, size>& in, std::array<float, size>& out, int count, Lanes f) noexcept
    {
        static_assert (size % FloatLanes::size == 0);
        for (int k = 0; k < count; k += FloatLanes::size)
            f (FloatLanes::load (in.data() + k)).store (out.data() + k);
    }

    /** The detector's power (at least silentPower) in dB. */
    FloatLanes powerToDb (FloatLanes power) noexcept
    {
        return lanesLog2 (power) * FloatLanes::broadcast (powerDbPerOctave) + FloatLanes::broadcast (detectorOffsetDb);
    }

    /** The makeup tracking's power ratio in dB. A ratio too small to compare is taken at the floor of the logarithm's
        range and its result not used. */
    FloatLanes ratioToDb (FloatLanes ratio) noexcept
    {
        constexpr float smallestRatio = 1e-30f, largestRatio = 1e30f;
        const auto limited =
            min (max (ratio, FloatLanes::broadcast (smallestRatio)), FloatLanes::broadcast (largestRatio));
        return lanesLog2 (limited) * FloatLanes::broadcast (powerDbPerOctave);
    }

    /** f of one value, computed in the lanes as the blocks compute it, so that it rounds alike. */
    template <typename Lanes>
    float inOneLane (float x, Lanes f) noexcept
    {
        std::array<float, FloatLanes::size> v{};
        f (FloatLanes::broadcast (x)).store (v.data());
        return v[0];
    }

    /** 1 - exp (-1 / (T fs)), kept exact for the long time constants. */
    double timeConstant (double seconds, double sampleRate) noexcept
    {
        return -std::expm1 (-1.0 / (seconds * sampleRate));
    }

    double timeCoefficient (float ms, float sampleRate) noexcept
    {
        constexpr float shortestMs = 0.001f;
        return timeConstant (static_cast<double> (std::max (ms, shortestMs)) * 0.001, sampleRate);
    }
} // namespace

float compressorCurveDb (float overDb, float slope) noexcept
{
    if (overDb <= -kneeHalfWidthDb)
        return 0.0f;
    if (overDb >= kneeHalfWidthDb)
        return slope * overDb;
    const float intoKnee = overDb + kneeHalfWidthDb;
    return slope * intoKnee * intoKnee / (4.0f * kneeHalfWidthDb);
}

float compressorGainDb (float thresholdDb, float slope) noexcept
{
    return -compressorCurveDb (referenceLevelDb - thresholdDb, slope);
}

CompressorEngine::CompressorEngine() noexcept
{
    settings.makeup = makeupDb();
}

float CompressorEngine::makeupDb() const noexcept
{
    return makeupFor (compressorCurveDb (referenceLevelDb - settings.threshold, settings.slope), tracker.makeupOffset);
}

float CompressorEngine::makeupFor (float referenceChangeDb, double offset) const noexcept
{
    if (autoMakeup)
        return std::clamp (static_cast<float> (offset) - referenceChangeDb, lowestAutoMakeupDb, highestAutoMakeupDb);
    return manualMakeup;
}

void CompressorEngine::prepare (double newSampleRate) noexcept
{
    const double fs = usableSampleRate (newSampleRate);
    sampleRate = static_cast<float> (fs);
    detectorCoefficient = timeConstantCoefficient (detectorSeconds, fs);
    parameterSmoothing = timeConstantCoefficient (settingSeconds, fs);
    slowCoefficient = timeConstant (slowSeconds, fs);
    offsetCoefficient = timeConstant (offsetSeconds, fs);
    recomputeTimeCoefficients();
    updateSideChainFilter();

    meterRate.store (sampleRate, std::memory_order_relaxed);
    meterPeriod.store (std::max (1, static_cast<int> (std::lround (meterEntrySeconds * fs))),
                       std::memory_order_relaxed);
    reset();
}

void CompressorEngine::reset() noexcept
{
    settings.threshold = thresholdTarget;
    settings.slope = slopeTarget;
    clearProcessingState();
    settings.makeup = makeupDb();
}

void CompressorEngine::clearProcessingState() noexcept
{
    for (auto& f : detector.highPass)
        f.reset();
    detector.power = 0.0f;
    gainDb = 0.0;
    tracker = {};
    meterSpan = {};
}

void CompressorEngine::recomputeTimeCoefficients() noexcept
{
    attackCoefficient = timeCoefficient (attackMs, sampleRate);
    releaseCoefficient = timeCoefficient (releaseMs, sampleRate);
}

void CompressorEngine::setKnobs (float sensitivity, float ratioIndex, float attack, float release, float makeupKnobDb,
                                 float sideChainSwitch, float autoMakeupSwitch) noexcept
{
    constexpr float switchedOn = 0.5f;
    constexpr float infiniteRatio = 100.0f;

    autoMakeup = autoMakeupSwitch > switchedOn;
    thresholdTarget = -std::clamp (sensitivity, 0.0f, 60.0f);

    const auto index = std::clamp (std::lround (ratioIndex), 0L, static_cast<long> (compressorRatios.size() - 1));
    const float ratio = compressorRatios[static_cast<size_t> (index)];
    slopeTarget = ratio >= infiniteRatio ? -1.0f : 1.0f / std::max (ratio, 1.0f) - 1.0f;

    const float a = std::clamp (attack, 0.01f, 900.0f);
    if (a != attackMs)
    {
        attackMs = a;
        attackCoefficient = timeCoefficient (attackMs, sampleRate);
    }
    const float r = std::clamp (release, 1.0f, 2000.0f);
    if (r != releaseMs)
    {
        releaseMs = r;
        releaseCoefficient = timeCoefficient (releaseMs, sampleRate);
    }

    manualMakeup = std::clamp (makeupKnobDb, -12.0f, 36.0f);
    sideChainFilter = sideChainSwitch > switchedOn;
}

void CompressorEngine::setSideChainFrequency (float hz) noexcept
{
    if (hz > 0.0f && std::isfinite (hz))
    {
        sideChainFrequency = hz;
        updateSideChainFilter();
    }
}

void CompressorEngine::updateSideChainFilter() noexcept
{
    constexpr double highestFraction = 0.49; // of the sample rate
    const double w =
        rbj::omega (std::min (static_cast<double> (sideChainFrequency), highestFraction * sampleRate), sampleRate);
    const auto c = rbj::highPass (w, std::sin (w) / std::numbers::sqrt2);
    for (auto& f : detector.highPass)
        f.coefficients = c;
}

// A result too small to matter is used as 0; with no input left the filter is emptied, so its tail cannot linger as
// denormals, and a state that is no longer finite is cleared.
float CompressorEngine::Detector::filter (Biquad& f, float x) noexcept
{
    float y = f.process (x);
    if (! std::isfinite (y))
    {
        f.reset();
        return 0.0f;
    }
    if (std::abs (y) < sideChainFlush)
    {
        if (x == 0.0f)
            f.reset();
        y = 0.0f;
    }
    return y;
}

// The tracking settles the offset on the long-term difference between the gain change at the reference level and
// the gain change actually applied, so that auto makeup converges on the programme's average gain reduction. Its
// averages take the input weighted by 10^((gain change - reference change) / 10) while the level is above the floor;
// the returned ratio is 0 when they are too small to compare.
float CompressorEngine::MakeupTracker::accumulate (float level, float inputSquare, double weight,
                                                   double slowCoefficient) noexcept
{
    if (level > trackingFloorDb)
    {
        inputPower += (inputSquare - inputPower) * slowCoefficient;
        weightedPower += (inputSquare * weight - weightedPower) * slowCoefficient;
    }
    if (! std::isfinite (inputPower) || ! std::isfinite (weightedPower))
    {
        inputPower = weightedPower = 0.0;
        return 0.0f;
    }
    if (inputPower > silentPower && weightedPower > silentPower)
        return static_cast<float> (inputPower / weightedPower);
    return 0.0f;
}

void CompressorEngine::MakeupTracker::settle (float differenceDb, double offsetCoefficient) noexcept
{
    makeupOffset += (std::clamp (differenceDb, -offsetLimitDb, offsetLimitDb) - makeupOffset) * offsetCoefficient;
    if (! std::isfinite (makeupOffset))
        makeupOffset = 0.0;
}

void CompressorEngine::publishMeterEntry (MeterSpan& span) noexcept
{
    const std::uint32_t n = meterWriteCount.load (std::memory_order_relaxed);
    auto& entry = meterHistory[n & (meterHistorySize - 1)];
    entry.inPeak.store (span.meterInPeak, std::memory_order_relaxed);
    entry.outPeak.store (span.meterOutPeak, std::memory_order_relaxed);
    entry.minGainDb.store (span.meterMinGain, std::memory_order_relaxed);
    meterWriteCount.store (n + 1, std::memory_order_release);
    span = {};
}

// Silence through an empty detector leaves it empty: the side-chain filters give 0 and are emptied again, and the
// power stays 0, so the level is silentPower's, below the tracking floor, for the whole block. The output is the
// silence itself (+0 times a gain that is finite and positive), and the makeup tracking's averages stand still.
// What still moves is what remembers the signal before: the gain change releasing towards the curve at that level,
// the makeup gliding with the offset, and the meter spans, each sample by sample as the full path runs them.
bool CompressorEngine::processSilence (const float* left, const float* right, const float* extra, int numSamples,
                                       float referenceChange) noexcept
{
    const bool detectorEmpty =
        detector.power == 0.0f && std::all_of (detector.highPass.begin(), detector.highPass.end(),
                                               [] (const Biquad& f) { return f.s1 == 0.0f && f.s2 == 0.0f; });
    if (! detectorEmpty || ! isSilentBlock (left, numSamples) || ! isSilentBlock (right, numSamples) ||
        ! isSilentBlock (extra, numSamples))
        return false;
    const float levelDb = inOneLane (0.0f + silentPower, powerToDb);
    if (levelDb > trackingFloorDb)
        return false;

    for (auto& f : detector.highPass)
        f.reset();
    detector.power = 0.0f;

    const double target = compressorCurveDb (levelDb - settings.threshold, settings.slope);
    const float ratio = tracker.accumulate (levelDb, 0.0f, 0.0, slowCoefficient); // the same for every sample
    const float differenceDb = inOneLane (ratio, ratioToDb);
    const int period = meterPeriod.load (std::memory_order_relaxed);
    double change = gainDb;
    float makeup = settings.makeup;
    for (int i = 0; i < numSamples; ++i)
    {
        change += (target - change) * (target < change ? attackCoefficient : releaseCoefficient);
        if (! std::isfinite (change))
            change = 0.0;
        makeup += (makeupFor (referenceChange, tracker.makeupOffset) - makeup) * parameterSmoothing;
        if (ratio > 0.0f)
            tracker.settle (differenceDb, offsetCoefficient);
        meterSpan.meterMinGain = std::min (meterSpan.meterMinGain, static_cast<float> (change));
        if (++meterSpan.meterCount >= period)
            publishMeterEntry (meterSpan);
    }
    gainDb = change;
    settings.makeup = makeup;
    return true;
}

CompressorMeterEntry CompressorEngine::getMeterEntry (std::uint32_t n) const noexcept
{
    const auto& entry = meterHistory[n & (meterHistorySize - 1)];
    return {entry.inPeak.load (std::memory_order_relaxed), entry.outPeak.load (std::memory_order_relaxed),
            entry.minGainDb.load (std::memory_order_relaxed)};
}

void CompressorEngine::process (float* left, float* right, int numSamples, float* extra) noexcept
{
    // The states are worked on as locals, which stay in registers while the samples are written.
    Settings s = settings;
    Detector d = detector;
    double change = gainDb;
    MakeupTracker t = tracker;
    MeterSpan span = meterSpan;
    const int period = meterPeriod.load (std::memory_order_relaxed);

    // Threshold and slope at their targets stay there for the whole block, and so does the reference change.
    const bool settled = s.threshold == thresholdTarget && s.slope == slopeTarget;
    const float settledReferenceChange = compressorCurveDb (referenceLevelDb - s.threshold, s.slope);

    if (settled && processSilence (left, right, extra, numSamples, settledReferenceChange))
        return;

    // The block goes in pieces, each in passes: every recursion (side-chain filter and detector, gain glide, makeup
    // tracking, makeup glide) runs on its own, and the conversions between decibels and gains, which have none, run
    // four samples at a time in between; so no sample waits for the whole chain of the one before.
    constexpr int piece = 32;
    using Floats = std::array<float, piece>;
    Floats inLeft{}, inRight{}, threshold{}, slope{}, referenceChange{}, level{}, inputSquare{}, weight{}, ratio{},
        gain{};
    std::array<double, piece> changes{};

    for (int start = 0; start < numSamples; start += piece)
    {
        const int n = std::min (piece, numSamples - start);
        const int groups = (n + FloatLanes::size - 1) / FloatLanes::size * FloatLanes::size;

        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            const float l = finiteOrZero (left[start + i]), r = finiteOrZero (right[start + i]);
            inLeft[k] = l;
            inRight[k] = r;
            inputSquare[k] = (l * l + r * r) * 0.5f;

            referenceChange[k] = settledReferenceChange;
            if (! settled)
            {
                s.threshold += (thresholdTarget - s.threshold) * parameterSmoothing;
                s.slope += (slopeTarget - s.slope) * parameterSmoothing;
                referenceChange[k] = compressorCurveDb (referenceLevelDb - s.threshold, s.slope);
            }
            threshold[k] = s.threshold;
            slope[k] = s.slope;

            // The side-chain filter runs whether or not the detector listens through it.
            const float filteredLeft = Detector::filter (d.highPass[0], l);
            const float filteredRight = Detector::filter (d.highPass[1], r);
            const float detectLeft = sideChainFilter ? filteredLeft : l;
            const float detectRight = sideChainFilter ? filteredRight : r;
            d.power += ((detectLeft * detectLeft + detectRight * detectRight) * 0.5f - d.power) * detectorCoefficient;
            if (! (d.power > silentPower)) // also clears a power that a huge input has left not a number
                d.power = 0.0f;
            level[k] = d.power + silentPower;
        }

        inLanes (level, level, groups, powerToDb);

        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            const double target = compressorCurveDb (level[k] - threshold[k], slope[k]);
            change += (target - change) * (target < change ? attackCoefficient : releaseCoefficient);
            if (! std::isfinite (change))
                change = 0.0;
            changes[k] = change;
            weight[k] = static_cast<float> (change) - referenceChange[k];
        }

        inLanes (weight, weight, groups,
                 [] (FloatLanes db) { return lanesExp2 (db * FloatLanes::broadcast (octavesPerPowerDb)); });

        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            ratio[k] = t.accumulate (level[k], inputSquare[k], weight[k], slowCoefficient);
        }
        inLanes (ratio, weight, groups, ratioToDb);

        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            s.makeup += (makeupFor (referenceChange[k], t.makeupOffset) - s.makeup) * parameterSmoothing;
            gain[k] = static_cast<float> (changes[k]) + s.makeup;
            if (ratio[k] > 0.0f)
                t.settle (weight[k], offsetCoefficient);
        }

        inLanes (gain, gain, groups,
                 [] (FloatLanes db) { return lanesExp2 (db * FloatLanes::broadcast (octavesPerGainDb)); });

        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            const float outLeft = inLeft[k] * gain[k], outRight = inRight[k] * gain[k];
            left[start + i] = outLeft;
            right[start + i] = outRight;
            if (extra != nullptr)
                extra[start + i] = finiteOrZero (extra[start + i]) * gain[k];

            span.meterInPeak = std::max (span.meterInPeak, std::max (std::abs (inLeft[k]), std::abs (inRight[k])));
            span.meterOutPeak = std::max (span.meterOutPeak, std::max (std::abs (outLeft), std::abs (outRight)));
            span.meterMinGain = std::min (span.meterMinGain, static_cast<float> (changes[k]));
            if (++span.meterCount >= period)
                publishMeterEntry (span);
        }
    }

    settings = s;
    detector = d;
    gainDb = change;
    tracker = t;
    meterSpan = span;
}
} // namespace qel::fx
