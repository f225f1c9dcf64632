#pragma once

#include "shared/engines/modulation/tape/StereoSmear.h"
#include "shared/engines/modulation/tape/TapeFlutter.h"
#include "shared/engines/modulation/tape/TapeNoise.h"
#include "shared/engines/modulation/tape/TapeSaturator.h"
#include "shared/engines/modulation/tape/TapeWear.h"

#include <array>

namespace qel::fx
{
/** A worn tape copy: flutter, an optional stereo smear, asymmetric saturation at twice the sample rate, tape wear,
    hiss and a DC blocker. Its output is the whole signal (it has no dry path) and it delays by a fixed latency. */
class TapeEngine
{
public:
    float saturation = 0.0f; // 0..1
    float wear = 0.0f;       // 0..1
    float noise = 0.0f;      // 0..1
    float flutter = 0.0f;    // 0..1
    float stereo = 0.0f;     // 0 or 1

    void prepare (double sampleRate);
    void reset() noexcept;

    /** In place; right may be null for a mono signal. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Hands over the noise recording that the hiss is played from. The samples are not copied and must stay valid
        while the engine lives (or until the next hand-over); call while audio is stopped. */
    void setNoiseRecording (const float* const* channels, int numChannels, int numSamples, double sampleRate) noexcept;

    /** Recomputes the loop playback after the recording or the sample rate changed. */
    void updateNoiseSample() noexcept;

    /** Recomputes the saturation curve and the noise gain from the smoothed settings. */
    void updateSettings() noexcept;

    /** The wear and flutter stages' base delays: 148 samples at 44.1 kHz. */
    [[nodiscard]] int getLatencySamples() const noexcept
    {
        return wearStage.getBaseDelaySamples() + flutterStage.getBaseDelaySamples();
    }

private:
    /** A one-pole at 12 Hz that lands exactly on its target once within 0.00001 of it. */
    struct SettingSmoother
    {
        float value = 0.0f;

        float step (float target, float coefficient) noexcept;
    };

    static constexpr int monoChunk = 256;

    void clearChannel (int channel) noexcept;
    void smoothAndSaturate (float* const* io, int numChannels, int numSamples) noexcept;
    void saturateSettled (float* const* io, int numChannels, int numSamples) noexcept;
    void applyWear (float* left, float* right, int numSamples) noexcept;
    void addHissAndBlockDc (float* const* io, int numChannels, int numSamples) noexcept;

    TapeFlutter flutterStage;
    StereoSmear smear;
    TapeWear wearStage;
    TapeNoise hiss;
    TapeSaturator saturator;
    std::array<OnePole, 2> dcBlockers;

    float smoothingCoefficient = 0.0f;
    float dcCoefficient = 0.0f;
    SettingSmoother smoothedWear, smoothedNoise, smoothedSaturation;
    float lastSaturation = -1.0f; // values the derived settings were computed for; -1 is no setting
    float lastNoise = -1.0f;

    TapeSaturationCurve curve;
    bool noiseOn = false;
    float noiseGain = 0.0f;

    std::array<float, monoChunk> silentRight{};
};
} // namespace qel::fx
