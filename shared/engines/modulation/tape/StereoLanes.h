#pragma once

#include "shared/engines/dsp/FloatLanes.h"

#include <cmath>

namespace qel::fx::tape_lanes
{
// The tape stages that run both channels side by side keep the left channel in lane 0 and the right in lane 1; the
// other lanes idle at 0.

/** The left value in lane 0 and the right in lane 1. */
[[nodiscard]] inline FloatLanes stereo (float left, float right) noexcept
{
    const float values[FloatLanes::size] = {left, right, 0.0f, 0.0f};
    return FloatLanes::load (values);
}

/** Lane `lane` of x, set to 0: one channel's state cleared, the other's kept. */
[[nodiscard]] inline FloatLanes withLaneCleared (FloatLanes x, int lane) noexcept
{
    float values[FloatLanes::size];
    x.store (values);
    values[lane] = 0.0f;
    return FloatLanes::load (values);
}

[[nodiscard]] inline bool laneIsFinite (FloatLanes x, int lane) noexcept
{
    float values[FloatLanes::size];
    x.store (values);
    return std::isfinite (values[lane]);
}
} // namespace qel::fx::tape_lanes
