/*
 * Runs the mixer's per-sample gain stages over one sub-block, with gains from MixerSmoothers and
 * buffers reached through SubBlock. routeSends must come first: it levels the signals, fills the
 * effect sends and fixes both route flags for the stages after it. mixDelay needs the delay's
 * output and mixWet the reverb's, and writeOutput adds up what they leave in the dry and wet
 * buffers.
 */
#include "chain/SendRouting.h"

#include "shared/engines/dsp/Guards.h"

#include <algorithm>
#include <cmath>

namespace qel::mirrel::sends
{
namespace
{
    using fx::finiteOrZero;

    enum Lane
    {
        delayRouteDry,
        delayRouteWet,
        reverbRouteDry,
        reverbRouteWet
    };

    /** The share of a signal that an effect's dry factor reaches: all of it when routed in, none when not. */
    float routedDryFactor (float routed, float dryFactor) noexcept
    {
        // With routed at 0.25 and a dry factor of 0.6 this is 0.15 + 0.75 = 0.9.
        return routed * dryFactor + (1.0f - routed);
    }
} // namespace

void routeSends (SubBlock& s, MixerSmoothers& mixer, BlockPeaks& peaks) noexcept
{
    // Both flags are read once per sub-block. If a later stage asked again after a ramp had ended,
    // it could disagree with this one about whether the gain lanes were filled.
    s.delayRoutePlain = mixer.delayRoutePlain();
    s.reverbRoutePlain = mixer.reverbRoutePlain();
    auto& dryLevel = s.dryFast ? mixer.dryFast : mixer.dry;
    auto& grainLevel = s.grainsFast ? mixer.grainsFast : mixer.grains;
    // Starting from the peaks handed in lets the maximum run on over several sub-blocks.
    float grainPeak = peaks.grains, dryPeak = peaks.dry;

    for (int i = 0; i < s.length; ++i)
    {
        const float e = dryLevel.getNextValue(), f = grainLevel.getNextValue(), a = s.activeEnvelope[i];
        const float u = finiteOrZero (f * s.wetLeft[i]), w = finiteOrZero (f * s.wetRight[i]);
        const float dl = finiteOrZero (e * s.inLeft[i]), dr = finiteOrZero (e * s.inputRight (i));
        s.dryLeft[i] = dl;
        s.dryRight[i] = dr;
        if (s.delayRoutePlain)
        {
            // With a dry gain of 0 and a wet gain of 1 the formula below shrinks to this.
            s.delayInLeft[i] = u * a;
            s.delayInRight[i] = w * a;
        }
        else
        {
            const float rd = mixer.delayRouteDry.getNextValue(), rw = mixer.delayRouteWet.getNextValue();
            // The gains are stored because each getNextValue moves its ramp on; mixDelay needs the
            // same values again for the same sample.
            s.routeGains[delayRouteDry][i] = rd;
            s.routeGains[delayRouteWet][i] = rw;
            s.delayInLeft[i] = (rd * dl + rw * u) * a;
            s.delayInRight[i] = (rd * dr + rw * w) * a;
        }
        // The grain send already holds a signal on entry and is levelled in place.
        s.grainSend[i] = finiteOrZero (f * s.grainSend[i] * a);
        s.wetLeft[i] = u;
        s.wetRight[i] = w;
        grainPeak = std::max (grainPeak, std::max (std::abs (u), std::abs (w)));
        dryPeak = std::max (dryPeak, std::max (std::abs (dl), std::abs (dr)));
    }
    peaks.grains = grainPeak;
    peaks.dry = dryPeak;
}

void mixDelay (SubBlock& s, MixerSmoothers& mixer) noexcept
{
    for (int i = 0; i < s.length; ++i)
    {
        const float b = mixer.delayDry.getNextValue(), d = mixer.delayWet.getNextValue(), a = s.activeEnvelope[i];
        float gainOfWet = b, gainOfDry = 1.0f;
        if (! s.delayRoutePlain)
        {
            gainOfWet = routedDryFactor (s.routeGains[delayRouteWet][i], b);
            gainOfDry = routedDryFactor (s.routeGains[delayRouteDry][i], b);
        }
        // The levelled grains are only read here, so the mix goes to buffers of its own until
        // mixWet replaces the wet ones.
        s.delayMixLeft[i] = d * s.delayOutLeft[i] + gainOfWet * s.wetLeft[i];
        s.delayMixRight[i] = d * s.delayOutRight[i] + gainOfWet * s.wetRight[i];

        if (! s.reverbRoutePlain)
        {
            const float qd = mixer.reverbRouteDry.getNextValue(), qw = mixer.reverbRouteWet.getNextValue();
            s.routeGains[reverbRouteDry][i] = qd;
            s.routeGains[reverbRouteWet][i] = qw;
            // The reverb takes the average of both dry sides. Only the dry part is multiplied by
            // the envelope, as routeSends has already applied it to the grain send. This has to
            // precede the scaling of the dry signal below, or the delay's dry factor would reach
            // the reverb's input.
            s.grainSend[i] = qd * a * (s.dryLeft[i] + s.dryRight[i]) * 0.5f + qw * s.grainSend[i];
        }
        s.dryLeft[i] *= gainOfDry;
        s.dryRight[i] *= gainOfDry;
    }
}

void mixWet (SubBlock& s, MixerSmoothers& mixer) noexcept
{
    for (int i = 0; i < s.length; ++i)
    {
        const float b = mixer.reverbDry.getNextValue(), d = mixer.reverbWet.getNextValue();
        float gainOfWet = b;
        if (! s.reverbRoutePlain)
        {
            // These lanes were filled by mixDelay under the same flag.
            gainOfWet = routedDryFactor (s.routeGains[reverbRouteWet][i], b);
            const float gainOfDry = routedDryFactor (s.routeGains[reverbRouteDry][i], b);
            s.dryLeft[i] *= gainOfDry;
            s.dryRight[i] *= gainOfDry;
        }
        s.wetLeft[i] = finiteOrZero (gainOfWet * s.delayMixLeft[i] + d * s.reverbLeft[i]);
        s.wetRight[i] = finiteOrZero (gainOfWet * s.delayMixRight[i] + d * s.reverbRight[i]);
    }
}

// The output is the same memory as the input, so routeSends must have read the whole sub-block
// before this writes.
void writeOutput (const SubBlock& s) noexcept
{
    for (int i = 0; i < s.length; ++i)
    {
        const float left = finiteOrZero (s.dryLeft[i] + s.wetLeft[i]);
        const float right = finiteOrZero (s.dryRight[i] + s.wetRight[i]);
        if (s.outRight != nullptr)
        {
            s.outLeft[i] = left;
            s.outRight[i] = right;
        }
        else
            s.outLeft[i] = (left + right) * 0.5f;
    }
}
} // namespace qel::mirrel::sends
