// The LFO's routes text (state and page), installed in the route list and looked up.

#include "FuzzTarget.h"
#include "plugins/kestrune-mirrel/lfo/LfoRouting.h"

namespace routing = qel::mirrel::LfoRouting;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static qel::mirrel::LfoRouteList list;
    if (auto routes = routing::fromJson (kestrune::fuzz::textOf (data, size)))
    {
        list.setRoutes (*routes);
        for (const auto& route : list.routes())
            juce::ignoreUnused (list.amountFor (route.paramId));
        juce::ignoreUnused (routing::toJson (list.routes()));
    }
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File& folder)
{
    folder.getChildFile ("two.json").replaceWithText (routing::toJson ({{"grains.size", 0.5f}, {"mix", -0.25f}}));
}
