#pragma once

namespace qel::fx
{
/** One of the five base shapes of the modulation LFOs, k = 0..4, at a phase p in 0..1; each starts at +1:
    0 a decaying pluck, 1 a ramp down, 2 a triangle, 3 a rounded square, 4 a hard square. Any other k gives 0. */
[[nodiscard]] float lfoShape (int k, float phase) noexcept;

/** The LFO shape morphed continuously through the five base shapes: shape 0, 0.25, 0.5, 0.75 and 1 give them
    exactly. The phase is reduced to its fractional part first. */
[[nodiscard]] float lfoShapeMorph (double phase, float shape) noexcept;
} // namespace qel::fx
