#pragma once

namespace qel::fx
{
/** Frequency curves of 0..100 knobs, shared by their value texts and the engines that read them; each has its
    inverse, the knob position that gives a frequency (clamped to the curve's ends). */
struct FrequencyKnob
{
    float lowestHz; // at 0
    float ratio;    // the frequency at 100 over the one at 0
    float exponent; // applied to the 0..1 position before the ratio

    [[nodiscard]] float hzAt (float percent) const noexcept;
    [[nodiscard]] float percentAt (float hz) const noexcept;
};

/** The ring modulator's carrier: 2 Hz at 0 to 3000 Hz at 100. */
inline constexpr FrequencyKnob ringFrequencyKnob{2.0f, 1500.0f, 0.6f};

/** The ring modulator's high cut: 300 Hz at 0 to 20000 Hz at 100, shown as "Off" from 19000 Hz. */
inline constexpr FrequencyKnob ringHighCutKnob{300.0f, 66.6667f, 0.4f};
inline constexpr float ringHighCutOffFromHz = 19000.0f;

/** The filter engine's centre frequency: 200 Hz at 0 to 1600 Hz at 100. */
inline constexpr FrequencyKnob filterFrequencyKnob{200.0f, 8.0f, 0.8f};
} // namespace qel::fx
