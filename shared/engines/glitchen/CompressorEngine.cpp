#include "shared/engines/glitchen/CompressorEngine.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"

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

    // Decibels through base 2, which the maths library converts faster than base 10.
    constexpr float log2Of10 = std::numbers::ln10_v<float> / std::numbers::ln2_v<float>;

    float gainFromDb (float db) noexcept
    {
        return std::exp2 (db * (log2Of10 / 20.0f));
    }

    float powerGainFromDb (float db) noexcept
    {
        return std::exp2 (db * (log2Of10 / 10.0f));
    }

    float dbFromPower (float power) noexcept
    {
        return std::log2 (power) * (10.0f / log2Of10);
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
    return makeupFor (compressorCurveDb (referenceLevelDb - settings.threshold, settings.slope), tracker.offset);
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

// Settles the offset on the long-term difference between the gain change at the reference level and the gain change
// actually applied, so that auto makeup converges on the programme's average gain reduction.
void CompressorEngine::MakeupTracker::track (float level, float inputSquare, double gainDb, float referenceChangeDb,
                                             double slowCoefficient, double offsetCoefficient) noexcept
{
    if (level > trackingFloorDb)
    {
        const double weight = powerGainFromDb (static_cast<float> (gainDb) - referenceChangeDb);
        inputPower += (inputSquare - inputPower) * slowCoefficient;
        weightedPower += (inputSquare * weight - weightedPower) * slowCoefficient;
    }

    if (! std::isfinite (inputPower) || ! std::isfinite (weightedPower))
    {
        inputPower = weightedPower = 0.0;
    }
    else if (inputPower > silentPower && weightedPower > silentPower)
    {
        const double difference =
            std::clamp (dbFromPower (static_cast<float> (inputPower / weightedPower)), -offsetLimitDb, offsetLimitDb);
        offset += (difference - offset) * offsetCoefficient;
    }
    if (! std::isfinite (offset))
        offset = 0.0;
}

void CompressorEngine::publishMeterEntry (MeterSpan& span) noexcept
{
    const std::uint32_t n = meterWriteCount.load (std::memory_order_relaxed);
    auto& entry = meterHistory[n & (meterHistorySize - 1)];
    entry.inPeak.store (span.inPeak, std::memory_order_relaxed);
    entry.outPeak.store (span.outPeak, std::memory_order_relaxed);
    entry.minGainDb.store (span.minGain, std::memory_order_relaxed);
    meterWriteCount.store (n + 1, std::memory_order_release);
    span = {};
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

    for (int i = 0; i < numSamples; ++i)
    {
        const float inLeft = finiteOrZero (left[i]), inRight = finiteOrZero (right[i]);

        s.threshold += (thresholdTarget - s.threshold) * parameterSmoothing;
        s.slope += (slopeTarget - s.slope) * parameterSmoothing;
        const float referenceChange = compressorCurveDb (referenceLevelDb - s.threshold, s.slope);
        s.makeup += (makeupFor (referenceChange, t.offset) - s.makeup) * parameterSmoothing;

        // The side-chain filter runs whether or not the detector listens through it.
        const float filteredLeft = Detector::filter (d.highPass[0], inLeft);
        const float filteredRight = Detector::filter (d.highPass[1], inRight);
        const float detectLeft = sideChainFilter ? filteredLeft : inLeft;
        const float detectRight = sideChainFilter ? filteredRight : inRight;
        d.power += ((detectLeft * detectLeft + detectRight * detectRight) * 0.5f - d.power) * detectorCoefficient;
        if (! (d.power > silentPower)) // also clears a power that a huge input has left not a number
            d.power = 0.0f;
        const float level = dbFromPower (d.power + silentPower) + detectorOffsetDb;

        const double target = compressorCurveDb (level - s.threshold, s.slope);
        change += (target - change) * (target < change ? attackCoefficient : releaseCoefficient);
        if (! std::isfinite (change))
            change = 0.0;

        t.track (level, (inLeft * inLeft + inRight * inRight) * 0.5f, change, referenceChange, slowCoefficient,
                 offsetCoefficient);

        const float gain = gainFromDb (static_cast<float> (change) + s.makeup);
        const float outLeft = inLeft * gain, outRight = inRight * gain;
        left[i] = outLeft;
        right[i] = outRight;
        if (extra != nullptr)
            extra[i] = finiteOrZero (extra[i]) * gain;

        span.inPeak = std::max (span.inPeak, std::max (std::abs (inLeft), std::abs (inRight)));
        span.outPeak = std::max (span.outPeak, std::max (std::abs (outLeft), std::abs (outRight)));
        span.minGain = std::min (span.minGain, static_cast<float> (change));
        if (++span.count >= period)
            publishMeterEntry (span);
    }

    settings = s;
    detector = d;
    gainDb = change;
    tracker = t;
    meterSpan = span;
}
} // namespace qel::fx
