#pragma once

#include "delay/DelayModule.h"
#include "shared/engines/parameters/RawValues.h"

namespace qel::talvik
{
/** Which delay side leads while the two times are linked: the one the user touched last. */
enum class DelaySide : int
{
    left = 0,
    right = 1
};

/** The delay section's "dly." parameters, bound once, and their push into a DelayModule before every block. */
class DelayBinding
{
public:
    explicit DelayBinding (const juce::AudioProcessorValueTreeState& state);

    /** Writes every setting. With the link on, both sides take the leading side's time. */
    void applyTo (DelayModule& delay, bool sounding, double tempoBpm, DelaySide lead) const noexcept;

    /** Whether the two times are linked: the link's raw value is 0.5 or more. */
    [[nodiscard]] bool isLinked() const noexcept;

    /** The 0..1 time position that a side uses. */
    [[nodiscard]] float timePosition (DelaySide side, DelaySide lead) const noexcept;

    /** Free times when the time unit is on, tempo divisions when off. */
    [[nodiscard]] bool isSynced() const noexcept;

private:
    fx::RawValue on, leftTime, rightTime, link, timeUnit, type, feedback, level, mix, wear, flutter, drift, phaser,
        lowCut, highCut;
};
} // namespace qel::talvik
