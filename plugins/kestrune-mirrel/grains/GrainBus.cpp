#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "shared/engines/dsp/Guards.h"

#include <algorithm>
#include <cmath>

// The grain bus: DC blockers and the resonant ladder on the left, right, send and feedback sums.

namespace qel::mirrel
{
namespace
{
    float clamp01 (float x) noexcept
    {
        return std::clamp (x, 0.0f, 1.0f);
    }
} // namespace

void GrainEngine::GrainBus::reset() noexcept
{
    dc.reset();
    ladders.reset();
    refreshCountdown = 0;
}

fx::FloatLanes GrainEngine::GrainBus::process (fx::FloatLanes x, RunningLanes running) noexcept
{
    const auto blocked = dc.process (x, dcCoefficient, running);
    // Wholly bypassed, the ladder is not heard: it rests, its state kept. At the top of the range, where the bypass
    // lies, its stages settle within a few samples, while the bypass only begins to let it in.
    if (bypass >= 1.0f)
        return blocked;
    const auto filtered = ladders.process (blocked, ladder, running);
    return filtered + (blocked - filtered) * fx::FloatLanes::broadcast (bypass);
}

void GrainEngine::GrainBus::update (double sampleRate) noexcept
{
    constexpr double topHz = 13000.0, bottomHz = 20.0, openRatio = 1.8;
    const double x = filter, q = resonance;
    const double plain = topHz * std::pow (bottomHz / topHz, 1.0 - x);
    double cutoff = plain;
    const double m = std::clamp (q / 0.2, 0.0, 1.0);
    if (x > 0.9)
    {
        // Above 0.9 the cutoff opens on toward 1.8 fs; resonance pulls it back toward the plain curve.
        const double a = topHz * std::pow (bottomHz / topHz, 0.1);
        const double opened =
            a * std::pow (std::max (openRatio * sampleRate / a, 1.0), std::min ((x - 0.9) / 0.07, 1.0));
        cutoff = std::exp (m * std::log (plain) + (1.0 - m) * std::log (opened));
    }
    ladder.setCoefficients (cutoff, q, sampleRate, openRatio);
    const double t = std::clamp ((x - 0.97) / 0.03, 0.0, 1.0);
    bypass = static_cast<float> ((1.0 - m) * t * t * (3.0 - 2.0 * t));
}

void GrainEngine::updateFilter() noexcept
{
    bus.update (fs);
}

void GrainEngine::setFilter (float value) noexcept
{
    bus.filterTarget = clamp01 (fx::finiteOrZero (value));
    if (! processing && bus.filter != bus.filterTarget)
    {
        bus.filter = bus.filterTarget;
        updateFilter();
    }
}

void GrainEngine::setResonance (float value) noexcept
{
    bus.resonanceTarget = clamp01 (fx::finiteOrZero (value));
    if (! processing && bus.resonance != bus.resonanceTarget)
    {
        bus.resonance = bus.resonanceTarget;
        updateFilter();
    }
}
} // namespace qel::mirrel
