/*
 * Turns the raw values of the delay's parameters into the plain fields of a DelayModule: positions
 * become seconds, percentages fractions, the type a mode and the level a gain. applyTo does the
 * writing and asks isSynced and timePosition for the two cases on which the times depend. The
 * object keeps nothing but the bound values, so a changed parameter reaches the module with the
 * next applyTo.
 */
#include "delay/DelayBinding.h"

#include "layout/TalvikIds.h"
#include "shared/engines/parameters/SyncedTimeRange.h"

namespace qel::talvik
{
namespace
{
    constexpr float percent = 0.01f;
} // namespace

DelayBinding::DelayBinding (const juce::AudioProcessorValueTreeState& state)
    : on (fx::bindRawValue (state, ids::delayOn))
    , leftTime (fx::bindRawValue (state, ids::delayLeftTime))
    , rightTime (fx::bindRawValue (state, ids::delayRightTime))
    , link (fx::bindRawValue (state, ids::delayLink))
    , timeUnit (fx::bindRawValue (state, ids::delayTimeUnit))
    , type (fx::bindRawValue (state, ids::delayType))
    , feedback (fx::bindRawValue (state, ids::delayFeedback))
    , level (fx::bindRawValue (state, ids::delayLevel))
    , mix (fx::bindRawValue (state, ids::delayMix))
    , wear (fx::bindRawValue (state, ids::delayWear))
    , flutter (fx::bindRawValue (state, ids::delayFlutter))
    , drift (fx::bindRawValue (state, ids::delayDrift))
    , phaser (fx::bindRawValue (state, ids::delayPhaser))
    , lowCut (fx::bindRawValue (state, ids::delayLowCut))
    , highCut (fx::bindRawValue (state, ids::delayHighCut))
{
}

bool DelayBinding::isLinked() const noexcept
{
    return fx::raw::read (link) >= 0.5f;
}

bool DelayBinding::isSynced() const noexcept
{
    return fx::raw::read (timeUnit) <= 0.5f;
}

// While linked, side is ignored; while unlinked, lead is. With the link on and the right side
// leading, a right position of 0.6 serves both sides.
float DelayBinding::timePosition (DelaySide side, DelaySide lead) const noexcept
{
    const DelaySide used = isLinked() ? lead : side;
    return fx::raw::read (used == DelaySide::right ? rightTime : leftTime);
}

void DelayBinding::applyTo (DelayModule& delay, bool sounding, double tempoBpm, DelaySide lead) const noexcept
{
    const bool synced = isSynced();
    delay.leftTime = fx::delaySeconds (timePosition (DelaySide::left, lead), synced, tempoBpm);
    delay.rightTime = fx::delaySeconds (timePosition (DelaySide::right, lead), synced, tempoBpm);
    delay.feedback = fx::raw::read (feedback) * percent;

    // An index other than wide or ping-pong falls back to normal, so this push hands over one of
    // three modes.
    const int chosenType = fx::raw::choiceIndex (type);
    delay.mode = (chosenType == fx::ModDelayLine::wide || chosenType == fx::ModDelayLine::pingPong)
                     ? chosenType
                     : int (fx::ModDelayLine::normal);

    delay.flutter = fx::raw::read (flutter) * percent;
    delay.wear = fx::raw::read (wear) * percent;
    delay.drift = fx::raw::read (drift) * percent;
    delay.phaser = fx::raw::unitPercent (phaser);
    delay.highCut = fx::raw::read (highCut);
    delay.lowCut = fx::raw::read (lowCut);
    delay.mix = fx::raw::unitPercent (mix);
    // A false sounding acts like the switch being off, so the echoes ring out instead of stopping.
    delay.on = sounding && fx::raw::isOn (on);
    delay.level = fx::raw::levelGain (fx::raw::read (level));
    // No parameter drives the send here, so each push puts it back to unity.
    delay.send = 1.0f;
}
} // namespace qel::talvik
