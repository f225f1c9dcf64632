/*
 * Turns the mixer's settings into target gains and moves the live gains towards them without
 * clicks. MixTargets holds the computed gains, setTargets passes them to the smoothers, and the
 * send stages pull one value per sample. The dry and grain levels have a second, shorter ramp
 * each, and applyRoutedMixLevel decides which of the two is in charge.
 */
#include "chain/MixerSmoothers.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace qel::mirrel
{
namespace
{
    constexpr double rampSeconds = 0.02;
    constexpr int fastRampSamples = 64;

    // Comparing exactly works because a finished ramp takes on its target itself, and routeGainsOf
    // yields exactly 0 or 1.
    bool plainRoute (const MixerSmoothers::Smoother& routeDry, const MixerSmoothers::Smoother& routeWet) noexcept
    {
        return ! routeDry.isSmoothing() && ! routeWet.isSmoothing() && routeDry.getCurrentValue() == 0.0f &&
               routeWet.getCurrentValue() == 1.0f;
    }
} // namespace

RouteGains routeGainsOf (float routing) noexcept
{
    constexpr int dryAndWet = 0, dryOnly = 2;
    // Rounding a NaN or an infinity has no defined result, so these become -1 and end at the last
    // return, as 1 does.
    const long index = std::isfinite (routing) ? std::lround (routing) : -1;
    if (index == dryAndWet)
        return {1.0f, 1.0f};
    if (index == dryOnly)
        return {1.0f, 0.0f};
    return {0.0f, 1.0f};
}

void MixTargets::setDelayMix (float mix, bool activeNow) noexcept
{
    const float angle = mix * float (std::numbers::pi / 2.0);
    // At a mix of 0.5 both gains are about 0.707, so their squares add up to 1.
    delayDry = activeNow ? std::cos (angle) : 1.0f;
    delayWet = std::sin (angle);
}

void MixTargets::setReverbMix (float mix, bool activeNow) noexcept
{
    constexpr float middleDip = 0.35f, wetLift = 1.1f;
    const float angle = mix * float (std::numbers::pi / 2.0);
    reverbDry = activeNow ? std::cos (angle) : 1.0f;
    reverbWet = (1.0f - middleDip * (1.0f - std::cos (angle))) * wetLift * std::sin (angle);
}

std::array<MixerSmoothers::Smoother*, 11> MixerSmoothers::plainSmoothers() noexcept
{
    return {&dry,    &grains,        &delayDry,      &delayWet,       &reverbDry,     &reverbWet,
            &active, &delayRouteDry, &delayRouteWet, &reverbRouteDry, &reverbRouteWet};
}

void MixerSmoothers::prepare (double sampleRate)
{
    // At 48 kHz this gives 960 samples.
    const int ramp = int (std::lround (rampSeconds * sampleRate));
    for (auto* s : plainSmoothers())
        s->reset (ramp);
    dryFast.reset (fastRampSamples);
    grainsFast.reset (fastRampSamples);
    dryRouted = grainsRouted = false;
}

void MixerSmoothers::settle (const MixTargets& t)
{
    // The targets go in first, because the loop below reads them back from the smoothers.
    setTargets (t);
    for (auto* s : plainSmoothers())
        s->setCurrentAndTargetValue (s->getTargetValue());
    dryFast.setCurrentAndTargetValue (t.dry);
    grainsFast.setCurrentAndTargetValue (t.grains);
}

void MixerSmoothers::setTargets (const MixTargets& t)
{
    const std::pair<Smoother*, float> targets[] = {
        {&dry, t.dry},
        {&grains, t.grains},
        {&delayDry, t.delayDry},
        {&delayWet, t.delayWet},
        {&reverbDry, t.reverbDry},
        {&reverbWet, t.reverbWet},
        {&active, t.active},
        {&delayRouteDry, t.delayRoute.dry},
        {&delayRouteWet, t.delayRoute.wet},
        {&reverbRouteDry, t.reverbRoute.dry},
        {&reverbRouteWet, t.reverbRoute.wet},
    };
    // Setting an unchanged target does not restart its ramp, so this can run for each block.
    for (const auto& [smoother, target] : targets)
        smoother->setTargetValue (target);
}

bool MixerSmoothers::delayRoutePlain() const noexcept
{
    return plainRoute (delayRouteDry, delayRouteWet);
}

bool MixerSmoothers::reverbRoutePlain() const noexcept
{
    return plainRoute (reverbRouteDry, reverbRouteWet);
}

bool MixerSmoothers::applyRoutedMixLevel (Smoother& plain, Smoother& fast, bool& routed, bool wantsRoute,
                                          float routedGain) noexcept
{
    // A level still ramping to its plain target finishes that ramp before the LFO takes it.
    if (wantsRoute && ! routed && plain.isSmoothing())
        wantsRoute = false;
    if (wantsRoute)
    {
        // The fast ramp starts where the plain one stands, and only on the change-over; later
        // calls just move its target.
        if (! routed)
            fast.setCurrentAndTargetValue (plain.getCurrentValue());
        fast.setTargetValue (routedGain);
        routed = true;
        return true;
    }
    if (routed)
    {
        // The target is saved because the next line overwrites it. With the fast ramp at 0.3 and a
        // plain target of 0.8, the level goes on from 0.3 and ramps to 0.8.
        const float target = plain.getTargetValue();
        plain.setCurrentAndTargetValue (fast.getCurrentValue());
        plain.setTargetValue (target);
        routed = false;
    }
    return false;
}
} // namespace qel::mirrel
