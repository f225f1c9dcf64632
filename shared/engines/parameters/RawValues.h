#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qel::fx
{
/** Where a binding reads one parameter: the framework's raw (denormalised) value, found once by identifier. */
using RawValue = const std::atomic<float>*;

/** The raw value of id in state; an identifier that the layout lacks reads as 0 for ever. */
[[nodiscard]] RawValue bindRawValue (const juce::AudioProcessorValueTreeState& state, const juce::String& id) noexcept;

/** The ways the bindings read a raw value on the audio thread; none allocates or locks. */
namespace raw
{
    [[nodiscard]] inline float read (RawValue value) noexcept
    {
        return value->load (std::memory_order_relaxed);
    }

    /** A switch is on above 0.5. */
    [[nodiscard]] inline bool isOn (RawValue value) noexcept
    {
        return read (value) > 0.5f;
    }

    /** A choice's index: the value truncated toward zero. A value that is not a number, or lies beyond any index,
        gives -1, which names no choice. */
    [[nodiscard]] int choiceIndex (RawValue value) noexcept;

    /** A choice's index clamped into 0..last; a value that is not a number gives 0. */
    [[nodiscard]] int choiceIndex (RawValue value, int last) noexcept;

    /** The value clamped to low..high; a value that is not a number gives low. */
    [[nodiscard]] float clamped (RawValue value, float low, float high) noexcept;

    /** A percent parameter as a fraction: value × 0.01 clamped to 0..1 (0 for a value that is not a number). */
    [[nodiscard]] float unitPercent (RawValue value) noexcept;

    /** A bipolar percent parameter as a fraction: value × 0.01 clamped to -1..1 (0 for one that is not a number). */
    [[nodiscard]] float bipolarPercent (RawValue value) noexcept;

    /** The gain of a level in dB: exactly 1 within ±0.001 dB, 0 at -100 dB and below, else 10^(dB/20). */
    [[nodiscard]] float levelGain (float decibels) noexcept;
} // namespace raw
} // namespace qel::fx
