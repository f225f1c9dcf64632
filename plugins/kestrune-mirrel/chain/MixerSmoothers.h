#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::mirrel
{
/** How much of the dry and of the grain signal an effect's routing choice sends into it. */
struct RouteGains
{
    float dry = 0.0f;
    float wet = 1.0f;
};

/** "Dry/Wet", "Wet Only" (and anything unknown) or "Dry Only". */
[[nodiscard]] RouteGains routeGainsOf (float routing) noexcept;

/** The gains of the mixer that the block's settings ask for. */
struct MixTargets
{
    float dry = 1.0f, grains = 1.0f;
    float delayDry = 1.0f, delayWet = 0.0f;
    float reverbDry = 1.0f, reverbWet = 0.0f;
    float active = 1.0f;
    RouteGains delayRoute, reverbRoute;

    /** The effect's mix as a constant-power crossfade; idle, the dry side stays whole. */
    void setDelayMix (float mix, bool activeNow) noexcept;
    /** As the delay, with a wet side that dips less in the middle and rises 10 % above unity. */
    void setReverbMix (float mix, bool activeNow) noexcept;
};

/** The ramps of the mixer: 20 ms for the levels, mixes, active envelope and routings, 64 samples for a level that
    an LFO moves. A level driven by the LFO is handed between its two ramps without a step. */
class MixerSmoothers
{
public:
    using Smoother = juce::SmoothedValue<float>;

    Smoother dry, grains, delayDry, delayWet, reverbDry, reverbWet, active;
    Smoother dryFast, grainsFast;
    Smoother delayRouteDry, delayRouteWet, reverbRouteDry, reverbRouteWet;
    bool dryRouted = false, grainsRouted = false;

    void prepare (double sampleRate);
    /** Every ramp ends at once at the targets. */
    void settle (const MixTargets& targets);
    void setTargets (const MixTargets& targets);

    /** Whether the delay's or the reverb's routing sits at "Wet Only", where the routes' per-sample gains drop out. */
    [[nodiscard]] bool delayRoutePlain() const noexcept;
    [[nodiscard]] bool reverbRoutePlain() const noexcept;

    /** Moves a level between its plain ramp and its fast, LFO-driven one: answers whether the fast one drives it. */
    static bool applyRoutedMixLevel (Smoother& plain, Smoother& fast, bool& routed, bool wantsRoute,
                                     float routedGain) noexcept;

private:
    /** Every ramp of 20 ms. */
    [[nodiscard]] std::array<Smoother*, 11> plainSmoothers() noexcept;
};
} // namespace qel::mirrel
