/*
 * Owns the chain's work buffers and lends them out as the pointers of a SubBlock. prepare sizes
 * them, capacity tells how long a stretch may be, and subBlock checks nothing itself, so its
 * length must stay within that capacity. Each sub-block uses the work buffers from their first
 * sample again, so their contents last only until the next one is processed.
 */
#include "chain/SubBlock.h"

#include <algorithm>

namespace qel::mirrel
{
namespace
{
    constexpr int routeLanes = 4;
} // namespace

void ScratchBuffers::prepare (int maximumSubBlock)
{
    // A length of zero or less still gets one sample.
    const int n = std::max (1, maximumSubBlock);
    for (auto* buffer :
         {&wet, &dry, &delayMix, &delayIn, &delayOut, &grainSend, &reverbOut, &routeGains, &activeEnvelope})
    {
        const int channels = buffer == &grainSend || buffer == &activeEnvelope ? 1
                             : buffer == &routeGains                           ? routeLanes
                                                                               : 2;
        // A repeated call with the same size keeps the old contents.
        if (buffer->getNumSamples() != n || buffer->getNumChannels() != channels)
        {
            buffer->setSize (channels, n);
            buffer->clear();
        }
    }
}

int ScratchBuffers::capacity() const noexcept
{
    int n = wet.getNumSamples();
    for (const auto* buffer :
         {&wet, &dry, &delayMix, &delayIn, &delayOut, &grainSend, &reverbOut, &routeGains, &activeEnvelope})
        n = std::min (n, buffer->getNumSamples());
    // subBlock takes channels 0 and 1 of these buffers, so with one missing no length may be
    // processed.
    for (const auto* stereo : {&wet, &dry, &delayMix, &delayIn, &delayOut, &reverbOut})
        if (stereo->getNumChannels() < 2)
            return 0;
    if (routeGains.getNumChannels() < routeLanes || grainSend.getNumChannels() < 1 ||
        activeEnvelope.getNumChannels() < 1)
        return 0;
    return n;
}

SubBlock ScratchBuffers::subBlock (juce::AudioBuffer<float>& host, int inputs, int outputs, int start,
                                   int length) noexcept
{
    // The work buffers hold one sub-block from their start; taking write pointers drops their cleared marks.
    const auto at = [] (juce::AudioBuffer<float>& b, int channel) { return b.getWritePointer (channel); };
    // The fast-level flags keep their default of false here and must be set before routeSends,
    // which picks the level ramps by them.
    SubBlock s;
    s.start = start;
    s.length = length;
    // Channel 0 of the host buffer must exist, whatever the channel counts say.
    s.inLeft = host.getReadPointer (0) + start;
    s.inRight = inputs > 1 ? host.getReadPointer (1) + start : nullptr;
    s.outLeft = host.getWritePointer (0) + start;
    s.outRight = outputs > 1 ? host.getWritePointer (1) + start : nullptr;
    s.wetLeft = at (wet, 0);
    s.wetRight = at (wet, 1);
    s.dryLeft = at (dry, 0);
    s.dryRight = at (dry, 1);
    s.delayMixLeft = at (delayMix, 0);
    s.delayMixRight = at (delayMix, 1);
    s.delayInLeft = at (delayIn, 0);
    s.delayInRight = at (delayIn, 1);
    s.delayOutLeft = at (delayOut, 0);
    s.delayOutRight = at (delayOut, 1);
    s.reverbLeft = at (reverbOut, 0);
    s.reverbRight = at (reverbOut, 1);
    s.grainSend = at (grainSend, 0);
    s.activeEnvelope = at (activeEnvelope, 0);
    // The lanes follow the order of the Lane enum in SendRouting.cpp.
    for (int lane = 0; lane < routeLanes; ++lane)
        s.routeGains[size_t (lane)] = at (routeGains, lane);
    return s;
}
} // namespace qel::mirrel
