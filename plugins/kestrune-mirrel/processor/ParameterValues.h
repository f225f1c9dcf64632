#pragma once

#include "shared/engines/parameters/RawValues.h"

#include <array>

namespace qel::mirrel
{
/** The live value of every parameter that the chain reads, found once in the constructor. */
struct ParameterValues
{
    fx::RawValue size, density, offset, feedback, stretch, freeze, loopSync, shape, shapeFamily, scatter, reverse,
        stereo, chance, randomMod, bit, scale, root, pitchLow, pitchUnison, pitchHigh, pitchMix, leftTime, rightTime,
        delayLink, delaySync, delayType, delayFeedback, delayMix, decay, reverbLowCut, reverbMix, delayRoute,
        reverbRoute, stretchLength, dry, grains, mixerLink, filter, resonance, drive, on, lfoRate, lfoSync, lfoOn,
        scaleOn, delayOn, reverbOn, level, eqPosition;

    explicit ParameterValues (const juce::AudioProcessorValueTreeState& state) noexcept;
};

/** The delay line's mode of a "dtype" value: "Wide" and "Ping Pong" by index, "Normal" for anything else. */
[[nodiscard]] int delayModeOf (fx::RawValue delayType) noexcept;

/** A parameter that an LFO route may move: its identifier, live value and range. */
struct RoutedParameter
{
    juce::String id;
    fx::RawValue value = nullptr;
    const juce::RangedAudioParameter* parameter = nullptr;
};

/** The parameters the chain reads through the LFO, in the order the grain targets are set. */
enum class Routed : int
{
    size,
    density,
    offset,
    shape,
    feedback,
    stretch,
    scatter,
    reverse,
    stereo,
    chance,
    randomMod,
    bit,
    filter,
    resonance,
    drive,
    pitchMix,
    pitchLow,
    pitchUnison,
    pitchHigh,
    dry,
    grains,
    count
};

using RoutedParameters = std::array<RoutedParameter, size_t (Routed::count)>;

[[nodiscard]] RoutedParameters bindRoutedParameters (const juce::AudioProcessorValueTreeState& state);
} // namespace qel::mirrel
