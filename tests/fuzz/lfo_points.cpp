// The breakpoint LFO's points text (state and page), installed and evaluated across its cycle.

#include "FuzzTarget.h"
#include "plugins/kestrune-mirrel/lfo/BreakpointLfo.h"

using qel::mirrel::BreakpointLfo;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Static, so each input replaces the points of the one before in the same object.
    static BreakpointLfo lfo;
    lfo.setPoints (BreakpointLfo::fromJson (kestrune::fuzz::textOf (data, size)));
    constexpr int phases = 16;
    // The bound is inclusive: 17 evaluations in steps of 1/16, from 0.0 to exactly 1.0, so both
    // ends of the cycle are read.
    for (int i = 0; i <= phases; ++i)
        juce::ignoreUnused (lfo.valueAt (static_cast<float> (i) / phases));
    juce::ignoreUnused (BreakpointLfo::toJson (lfo.points()));
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File& folder)
{
    folder.getChildFile ("default.json").replaceWithText (BreakpointLfo::toJson (BreakpointLfo::defaultShape()));
}
