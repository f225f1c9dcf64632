// The parameter listener (the delay link's leading side, the mixer link) and the state hooks.

#include "KestruneMirrelProcessor.h"
#include "layout/MirrelIds.h"
#include "state/StateMigration.h"

#include <cmath>

namespace qel::mirrel
{
namespace
{
    constexpr int leftSide = plugin::DelayLeadSide::left, rightSide = plugin::DelayLeadSide::right;
} // namespace

void KestruneMirrelProcessor::parameterChanged (const juce::String& parameterId, float newValue)
{
    // What a restore reports is not a touch: the restored tree says which side leads.
    if (isRestoringState())
        return;
    if (parameterId == ids::leftTime)
        setLeadingSide (leftSide);
    else if (parameterId == ids::rightTime)
        setLeadingSide (rightSide);
    else if (parameterId == ids::delayLink && newValue > 0.5f)
        setLeadingSide (leftSide);

    const bool linkSwitchedOn = parameterId == ids::mixerLink && newValue > 0.5f;
    const bool levelMoved = (parameterId == ids::dry || parameterId == ids::grains) && fx::raw::isOn (values.mixerLink);
    if (linkSwitchedOn || levelMoved)
        followMixerLink (parameterId);
}

void KestruneMirrelProcessor::followMixerLink (const juce::String& parameterId)
{
    // The guard swallows the report of the level that this call moves.
    if (mixerLinkGuard.exchange (true))
        return;
    const bool grainsMoved = parameterId == ids::grains;
    auto* source = parameterState().getParameter (grainsMoved ? ids::grains : ids::dry);
    auto* follower = parameterState().getParameter (grainsMoved ? ids::dry : ids::grains);
    constexpr float sameValue = 1.0e-6f;
    if (source != nullptr && follower != nullptr && std::abs (source->getValue() - follower->getValue()) > sameValue)
        follower->setValueNotifyingHost (source->getValue());
    mixerLinkGuard.exchange (false);
}

void KestruneMirrelProcessor::setLeadingSide (int side)
{
    delayLead.touch (plugin::DelayLeadSide::Side (side), parameterState().state, treeLock());
}

void KestruneMirrelProcessor::timerCallback()
{
    delayLead.flush (parameterState().state, treeLock());
}

void KestruneMirrelProcessor::addStateChildren (juce::XmlElement& root)
{
    delayLead.writeTo (root);
    FrozenLoopState::appendTo (root, handover, fx::raw::isOn (values.freeze));
}

void KestruneMirrelProcessor::takeStateChildren (juce::XmlElement& root)
{
    bringStateUpToDate (root);
    // Before the first prepare the rate is not known; the hand-over resamples the loop when it comes.
    restoredLoop.takeFrom (root, preparedRate.load());
}

juce::ValueTree KestruneMirrelProcessor::migrateState (const juce::ValueTree& tree)
{
    return bringStateUpToDate (tree);
}

void KestruneMirrelProcessor::stateRestored()
{
    restoredLoop.handTo (handover, engine);
}

void KestruneMirrelProcessor::stateReplaced()
{
    delayLead.takeFrom (parameterState().state);
}

void KestruneMirrelProcessor::stateInstalled()
{
    restoreLfoFromState();
}
} // namespace qel::mirrel
