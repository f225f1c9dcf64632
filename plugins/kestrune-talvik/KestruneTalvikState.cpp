// The parameter push, the host tempo, the delay link and the state hooks of the multi-effect.

#include "KestruneTalvikProcessor.h"
#include "layout/TalvikIds.h"
#include "shared/engines/parameters/SyncedTimeRange.h"

#include <algorithm>
#include <cmath>

namespace qel::talvik
{
namespace
{
    // A host tempo below 20 or above 300 BPM is pulled to the nearer limit.
    constexpr double defaultTempo = 120.0, slowestTempo = 20.0, fastestTempo = 300.0;

    // The finite test has to come first, since std::clamp would let NaN through. An infinite tempo
    // becomes 120, not 300.
    double safeTempo (double bpm) noexcept
    {
        return std::isfinite (bpm) ? std::clamp (bpm, slowestTempo, fastestTempo) : defaultTempo;
    }
} // namespace

//======================================================================================================================
double KestruneTalvikProcessor::hostTempo() const noexcept
{
    return safeTempo (keptTempo.load (std::memory_order_relaxed));
}

// Starts from the kept tempo, so a block without a play head, a position or a finite tempo goes on
// with the last one instead of jumping to 120. A reported 10 BPM is kept and returned as 20.
double KestruneTalvikProcessor::updateHostTempo() noexcept
{
    double tempo = hostTempo();
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
                tempo = *bpm;
    tempo = std::clamp (tempo, slowestTempo, fastestTempo);
    // Relaxed order is enough because the tempo is a single value and no other data is published
    // through it.
    keptTempo.store (tempo, std::memory_order_relaxed);
    return tempo;
}

void KestruneTalvikProcessor::pullParameters (double tempo) noexcept
{
    // Switched off or bypassed, every unit fades to its own aligned dry path.
    const bool sounding = fx::raw::isOn (globals.on) && ! bypassed;

    glitchenBinding.applyTo (glitchen, sounding);
    modulationBinding.applyTo (modulation, sounding, tempo);
    delayBinding.applyTo (delay, sounding, tempo, leadingDelaySide());
    reverbBinding.applyTo (reverb, sounding);

    // The two flags are always opposite, and both sections are updated on every call, so moving
    // the EQ reaches both in the same block.
    const bool post = eqParameters.isPost();
    eqParameters.applyTo (eqBefore, ! post);
    eqParameters.applyTo (eqAfter, post);
}

//======================================================================================================================
juce::String KestruneTalvikProcessor::linkedDelayTimeId (const juce::String& delayTimeId) const
{
    // While linked, the argument no longer matters: both sides get the leader's identifier.
    if (! delayBinding.isLinked())
        return delayTimeId;
    return leadingDelaySide() == DelaySide::right ? ids::delayRightTime : ids::delayLeftTime;
}

float KestruneTalvikProcessor::delayTimeMs (const juce::String& delayTimeId) const
{
    // Any identifier other than the right time counts as the left one. A synced time follows the
    // tempo last stored by updateHostTempo.
    const auto side = delayTimeId == ids::delayRightTime ? DelaySide::right : DelaySide::left;
    const auto position = delayBinding.timePosition (side, leadingDelaySide());
    return fx::delayTimeRange().valueFromNormalised (position, delayBinding.isSynced(), hostTempo());
}

void KestruneTalvikProcessor::parameterChanged (const juce::String& parameterId, float newValue)
{
    // What a restore reports is not a touch: the restored tree says which side leads.
    if (isRestoringState())
        return;
    // Moving a time makes its side lead, even while the link is off. Switching the link on gives
    // the lead to the left, and switching it off leaves the leader as it was.
    if (parameterId == ids::delayLeftTime)
        setLeadingSide (DelaySide::left);
    else if (parameterId == ids::delayRightTime)
        setLeadingSide (DelaySide::right);
    else if (parameterId == ids::delayLink && newValue > 0.5f)
        setLeadingSide (DelaySide::left);
}

void KestruneTalvikProcessor::setLeadingSide (DelaySide side)
{
    // The cast goes through int, so both enums must number their sides alike.
    delayLead.touch (plugin::DelayLeadSide::Side (int (side)), parameterState().state, treeLock());
}

void KestruneTalvikProcessor::timerCallback()
{
    delayLead.flush (parameterState().state, treeLock());
}

void KestruneTalvikProcessor::addStateChildren (juce::XmlElement& root)
{
    delayLead.writeTo (root);
}

void KestruneTalvikProcessor::stateReplaced()
{
    // parameterChanged ignores the callbacks of a restore, so the leader has to be taken from the
    // new tree here.
    delayLead.takeFrom (parameterState().state);
}
} // namespace qel::talvik
