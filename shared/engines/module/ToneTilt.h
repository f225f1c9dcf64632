#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::fx
{
/** A tilt around a one-pole split at 700 Hz: tone +1 raises what lies above it by 5.62 dB and lowers what lies
    below by as much; -1 the opposite. */
class ToneTilt
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { state = {}; }

    /** Tilts the first min(2, numChannels) channels in place, reading the tone amount -1..1 from toneSmoothed: once
        per call while it stands still, every sample while it glides. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                  juce::SmoothedValue<float>& toneSmoothed) noexcept;

    /** Gains from a tone amount: 10^(5.62 t / 20) above the split and its inverse below. */
    void setTone (float toneAmount) noexcept;

private:
    /** The low-pass state moves whether or not the tilt is active, so that switching it on does not click. */
    float processSample (float x, float& lowPass) const noexcept
    {
        lowPass = lowPass * retention + x * coefficient; // lp += (x - lp) c, with a shorter dependency chain
        return active ? (x - lowPass) * highGain + lowPass * lowGain : x;
    }

    float coefficient = 0.0f;
    float retention = 1.0f; // 1 - coefficient
    bool active = false;
    float lowGain = 1.0f;
    float highGain = 1.0f;
    std::array<float, 2> state{};
};
} // namespace qel::fx
