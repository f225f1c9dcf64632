/*
 * Connects the parameter IDs to the handles through which their values are read. The constructor
 * binds one handle per member, and bindRoutedParameters builds a second, indexed table for the
 * parameters the LFO can move, adding the parameter object to each entry. delayModeOf reduces a
 * delay type handle to one of three modes.
 */
#include "processor/ParameterValues.h"

#include "layout/MirrelIds.h"

namespace qel::mirrel
{
ParameterValues::ParameterValues (const juce::AudioProcessorValueTreeState& state) noexcept
{
    // The lambda is used only inside this constructor, so holding state by reference is enough.
    const auto bind = [&state] (const char* id) { return fx::bindRawValue (state, id); };
    // Each member is paired with its ID by hand and the order does not matter; a new member needs
    // its own line here.
    size = bind (ids::size);
    density = bind (ids::density);
    offset = bind (ids::offset);
    feedback = bind (ids::feedback);
    stretch = bind (ids::stretch);
    freeze = bind (ids::freeze);
    loopSync = bind (ids::loopSync);
    shape = bind (ids::shape);
    shapeFamily = bind (ids::shapeFamily);
    scatter = bind (ids::scatter);
    reverse = bind (ids::reverse);
    stereo = bind (ids::stereo);
    chance = bind (ids::chance);
    randomMod = bind (ids::randomMod);
    bit = bind (ids::bit);
    scale = bind (ids::scale);
    root = bind (ids::root);
    pitchLow = bind (ids::pitchLow);
    pitchUnison = bind (ids::pitchUnison);
    pitchHigh = bind (ids::pitchHigh);
    pitchMix = bind (ids::pitchMix);
    leftTime = bind (ids::leftTime);
    rightTime = bind (ids::rightTime);
    delayLink = bind (ids::delayLink);
    delaySync = bind (ids::delaySync);
    delayType = bind (ids::delayType);
    delayFeedback = bind (ids::delayFeedback);
    delayMix = bind (ids::delayMix);
    decay = bind (ids::decay);
    reverbLowCut = bind (ids::reverbLowCut);
    reverbMix = bind (ids::reverbMix);
    delayRoute = bind (ids::delayRoute);
    reverbRoute = bind (ids::reverbRoute);
    stretchLength = bind (ids::stretchLength);
    dry = bind (ids::dry);
    grains = bind (ids::grains);
    mixerLink = bind (ids::mixerLink);
    filter = bind (ids::filter);
    resonance = bind (ids::resonance);
    drive = bind (ids::drive);
    on = bind (ids::on);
    lfoRate = bind (ids::lfoRate);
    lfoSync = bind (ids::lfoSync);
    lfoOn = bind (ids::lfoOn);
    scaleOn = bind (ids::scaleOn);
    delayOn = bind (ids::delayOn);
    reverbOn = bind (ids::reverbOn);
    level = bind (ids::level);
    eqPosition = bind (ids::eqPosition);
}

int delayModeOf (fx::RawValue delayType) noexcept
{
    // These are positions in the delay type's choice list, so they have to change with its order.
    constexpr int wide = 1, pingPong = 2, normal = 0;
    const int index = fx::raw::choiceIndex (delayType);
    // Any index other than 1 or 2, such as 3 or -1, falls back to normal.
    return index == wide || index == pingPong ? index : normal;
}

// The position in the ID list is the index in the result: filter stands thirteenth and lands at
// 12. A new Routed entry needs its ID at the same place; a list that is too short still compiles
// and ends in null pointers, while one that is too long does not compile.
RoutedParameters bindRoutedParameters (const juce::AudioProcessorValueTreeState& state)
{
    // In the order of Routed.
    static constexpr std::array<const char*, size_t (Routed::count)> routedIds{
        ids::size,    ids::density,  ids::offset,   ids::shape,       ids::feedback,  ids::stretch, ids::scatter,
        ids::reverse, ids::stereo,   ids::chance,   ids::randomMod,   ids::bit,       ids::filter,  ids::resonance,
        ids::drive,   ids::pitchMix, ids::pitchLow, ids::pitchUnison, ids::pitchHigh, ids::dry,     ids::grains};
    RoutedParameters routed;
    // getParameter searches by ID and gives null for an unknown one. The parameter objects belong
    // to the processor, so the table must not be used after it is gone.
    for (size_t i = 0; i < routed.size(); ++i)
        routed[i] = {routedIds[i], fx::bindRawValue (state, routedIds[i]), state.getParameter (routedIds[i])};
    return routed;
}
} // namespace qel::mirrel
