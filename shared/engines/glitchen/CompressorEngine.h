#pragma once

#include "shared/engines/dsp/Biquad.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qel::fx
{
/** Ratio steps of the compressor's ratio control (index 0..9); 100 and above mean infinity. */
inline constexpr std::array<float, 10> compressorRatios{1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f, 20.0f, 100.0f};

/** The gain change (dB, at most 0) of the soft-knee curve at overDb above the threshold: 12 dB quadratic knee. */
[[nodiscard]] float compressorCurveDb (float overDb, float slope) noexcept;

/** The negated gain change of a signal at the -20.96 dB reference level: the makeup that restores it. */
[[nodiscard]] float compressorGainDb (float threshold, float slope) noexcept;

/** One entry of the compressor's meter history: the span's peaks and its deepest gain change. */
struct CompressorMeterEntry
{
    float inPeak = 0.0f, outPeak = 0.0f; // linear
    float minGainDb = 0.0f;              // at most 0
};

/** Stereo-linked feed-forward compressor: mean-square detector, 12 dB soft knee, separate attack and release, an
    optional side-chain high-pass, manual or adaptive makeup, and a meter history for the editor. */
class CompressorEngine
{
public:
    static constexpr int meterHistorySize = 1024; // entries, a power of two

    CompressorEngine() noexcept;

    void prepare (double sampleRate) noexcept;
    /** Jumps the smoothed settings to their targets and clears the detector, the makeup tracking, the side-chain
        filter and the running meter values; the meter history is kept. */
    void reset() noexcept;

    /** The seven controls as their raw parameter values: sensitivity 0..60 dB, ratio index 0..9, attack 0.01..900 ms,
        release 1..2000 ms, makeup -12..36 dB, and the side-chain filter and auto-makeup switches (on above 0.5). */
    void setKnobs (float sensitivity, float ratioIndex, float attackMs, float releaseMs, float makeupDb,
                   float sideChainFilter, float autoMakeup) noexcept;

    /** Corner of the side-chain high-pass (120 Hz unless set). */
    void setSideChainFrequency (float hz) noexcept;

    /** In place. The extra channel, when given, is scaled by the same gain as left and right but takes no part in the
        detection or the meters. */
    void process (float* left, float* right, int numSamples, float* extra = nullptr) noexcept;

    /** The makeup in dB that the settings ask for now: adaptive with auto makeup, else the manual value. */
    [[nodiscard]] float makeupDb() const noexcept;

    // Meter history. The audio thread writes an entry and then publishes the count; the editor reads the count, then
    // the entries it has not seen (an entry being overwritten when the writer laps the ring is accepted).
    [[nodiscard]] std::uint32_t getMeterWriteCount() const noexcept
    {
        return meterWriteCount.load (std::memory_order_acquire);
    }
    /** Entry n lives at slot n mod meterHistorySize. */
    [[nodiscard]] CompressorMeterEntry getMeterEntry (std::uint32_t n) const noexcept;
    [[nodiscard]] float getMeterRate() const noexcept { return meterRate.load (std::memory_order_relaxed); }
    [[nodiscard]] int getMeterPeriod() const noexcept { return meterPeriod.load (std::memory_order_relaxed); }

private:
    /** The smoothed settings: threshold and slope glide to their targets, the makeup to what they ask for. */
    struct Settings
    {
        float threshold = -20.0f; // dB
        float slope = -0.75f;     // 1 / ratio - 1
        float makeup = 0.0f;      // dB
    };

    /** Side-chain high-pass and mean-square detector. */
    struct Detector
    {
        std::array<Biquad, 2> highPass;
        float power = 0.0f;

        [[nodiscard]] static float filter (Biquad& f, float x) noexcept;
    };

    /** The adaptive part of the auto makeup. The averages and the offset glide in double: with time constants of
        seconds, a float one-pole stops moving short of its target (the offset by up to 0.2 dB at 48 kHz). */
    struct MakeupTracker
    {
        double inputPower = 0.0, weightedPower = 0.0; // 8 s averages
        double makeupOffset = 0.0;                    // dB

        /** Takes one sample into the averages; returns input / weighted power, or 0 when they are too small. */
        float accumulate (float level, float inputSquare, double weight, double slowCoefficient) noexcept;
        /** Glides makeupOffset towards the difference in dB (limited to ±18) that the ratio gives. */
        void settle (float differenceDb, double offsetCoefficient) noexcept;
    };

    /** The running values of the meter entry being gathered. */
    struct MeterSpan
    {
        int meterCount = 0;
        float meterInPeak = 0.0f, meterOutPeak = 0.0f, meterMinGain = 0.0f;
    };

    struct AtomicMeterEntry
    {
        std::atomic<float> inPeak{0.0f}, outPeak{0.0f}, minGainDb{0.0f};
    };

    void updateSideChainFilter() noexcept;
    void clearProcessingState() noexcept;
    void recomputeTimeCoefficients() noexcept;
    [[nodiscard]] float makeupFor (float referenceChangeDb, double offset) const noexcept;
    void publishMeterEntry (MeterSpan& span) noexcept;
    /** Runs a block of +0 silence through an empty detector, if that is what it is; false, with nothing run, if not. */
    bool processSilence (const float* left, const float* right, const float* extra, int numSamples,
                         float referenceChange) noexcept;

    float sampleRate = 44100.0f;
    float attackMs = 2.0f, releaseMs = 50.0f;
    double attackCoefficient = 0.0, releaseCoefficient = 0.0;
    float detectorCoefficient = 0.0f, parameterSmoothing = 0.0f;
    double slowCoefficient = 0.0, offsetCoefficient = 0.0;
    float thresholdTarget = -20.0f, slopeTarget = -0.75f;
    float manualMakeup = 0.0f; // dB
    bool sideChainFilter = false;
    float sideChainFrequency = 120.0f; // Hz
    bool autoMakeup = false;

    Settings settings;
    Detector detector;
    double gainDb = 0.0; // smoothed gain change, at most 0; double for the long releases
    MakeupTracker tracker;
    MeterSpan meterSpan;

    std::atomic<float> meterRate{44100.0f};
    std::atomic<int> meterPeriod{221};
    std::array<AtomicMeterEntry, meterHistorySize> meterHistory;
    std::atomic<std::uint32_t> meterWriteCount{0};
};
} // namespace qel::fx
