#pragma once

#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/StereoLaneFilters.h"

#include <algorithm>
#include <array>

namespace qel::fx
{
/** The asymmetric tape curve y = v / sqrt (1 + (g v)²): positive half-waves are driven three times harder than
    negative ones, and the normaliser keeps a ±0.14 signal at about its peak level. */
struct TapeSaturationCurve
{
    bool on = false;
    float positiveDrive = 0.0f;
    float negativeDrive = 0.0f;
    float normaliser = 1.0f;

    [[nodiscard]] static TapeSaturationCurve forSaturation (float saturation) noexcept;
    [[nodiscard]] float shape (float v) const noexcept;
};

/** The tape saturation of both channels side by side (left in lane 0, right in lane 1), run at twice the sample rate
    so that its harmonics do not fold back. Only the distortion that the curve adds is low-passed (at 7 kHz), so the
    clean signal keeps its top end. */
class TapeSaturator
{
public:
    /** Designs the band-limiting filters and the distortion smoother for the rate 2 fs. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Clears the state of channel 0 or 1 alone. */
    void clearChannel (int channel) noexcept;
    [[nodiscard]] bool isFinite (int channel) const noexcept;

    FloatLanes process (FloatLanes x, const TapeSaturationCurve& curve) noexcept
    {
        // Zero-stuffing at 2 fs; the second output of the decimator is dropped but keeps its filter running.
        const FloatLanes atSample = saturate (run (upFilter, FloatLanes::broadcast (2.0f) * x), curve);
        const FloatLanes between = saturate (run (upFilter, FloatLanes::broadcast (0.0f)), curve);
        const FloatLanes y = run (downFilter, atSample);
        run (downFilter, between);
        return y;
    }

    /** process on frames[0 .. count), in place, in three passes: the up-sampling filter, the curve, then the
        smoother and the decimator; each pass's samples do not wait on the whole chain of the sample before. The
        same values as process, frame by frame. */
    void process (FloatLanes* frames, int count, const TapeSaturationCurve& curve) noexcept
    {
        constexpr int piece = 64;
        std::array<FloatLanes, piece> added;
        for (int start = 0; start < count; start += piece)
        {
            FloatLanes* const x = frames + start;
            const int n = std::min (piece, count - start);
            // The sample in lanes 0 and 1, the zero after it in lanes 2 and 3.
            for (int i = 0; i < n; ++i)
            {
                const FloatLanes atSample = run (upFilter, FloatLanes::broadcast (2.0f) * x[i]);
                x[i] = lanesJoinLow (atSample, run (upFilter, FloatLanes::broadcast (0.0f)));
            }
            for (int i = 0; i < n; ++i)
                added[static_cast<std::size_t> (i)] = addedDistortion (x[i], curve);
            for (int i = 0; i < n; ++i)
            {
                const FloatLanes a = added[static_cast<std::size_t> (i)];
                const FloatLanes y = run (downFilter, smoothed (a, x[i], curve));
                run (downFilter, smoothed (lanesHigh (a), lanesHigh (x[i]), curve));
                x[i] = y;
            }
        }
    }

private:
    using Chain = std::array<LaneBiquad, 2>;

    FloatLanes run (Chain& chain, FloatLanes x) noexcept
    {
        for (std::size_t s = 0; s < chain.size(); ++s)
            x = chain[s].process (x, coefficients[s]);
        return x;
    }

    /** The curve of TapeSaturationCurve::shape on every lane, and the smoothed distortion it adds. */
    FloatLanes saturate (FloatLanes v, const TapeSaturationCurve& curve) noexcept
    {
        return smoothed (addedDistortion (v, curve), v, curve);
    }

    /** What the curve adds to every lane: shape (v) - v. */
    static FloatLanes addedDistortion (FloatLanes v, const TapeSaturationCurve& curve) noexcept
    {
        const FloatLanes zero = FloatLanes::broadcast (0.0f);
        const FloatLanes g = whereBelow (v, zero, FloatLanes::broadcast (curve.negativeDrive),
                                         FloatLanes::broadcast (curve.positiveDrive));
        const FloatLanes shaped = v / lanesSqrt (FloatLanes::broadcast (1.0f) + (g * v) * (g * v));
        return shaped - v;
    }

    /** The next step of the 7 kHz smoother on the added distortion, and the normalised output for v. */
    FloatLanes smoothed (FloatLanes added, FloatLanes v, const TapeSaturationCurve& curve) noexcept
    {
        distortion = distortion + distortionCoefficient * (added - distortion);
        return (distortion + v) * FloatLanes::broadcast (curve.normaliser);
    }

    Chain upFilter, downFilter;
    std::array<LaneBiquad::Coefficients, 2> coefficients{};
    FloatLanes distortionCoefficient = FloatLanes::broadcast (0.0f);
    FloatLanes distortion = FloatLanes::broadcast (0.0f); // the 7 kHz smoother of the added distortion
};
} // namespace qel::fx
