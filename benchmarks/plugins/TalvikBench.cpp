#include "KestruneTalvikProcessor.h"
#include "benchmarks/plugins/ProductBench.h"

namespace
{
using namespace kestrune::bench;

// "Everything on": the Glitchen unit on Drive, the Modulation unit on Tape, the delay worn, the reverb on Shimmer.
void everythingOn (ProductRig& rig)
{
    constexpr float driveEngine = 3.0f, tapeEngine = 0.0f, shimmerEngine = 1.0f;
    rig.set ("gln.on", 1.0f);
    rig.set ("gln.engine", driveEngine);
    rig.set ("mod.on", 1.0f);
    rig.set ("mod.engine", tapeEngine);
    rig.set ("dly.on", 1.0f);
    rig.set ("dly.tape", 60.0f);
    rig.set ("rev.on", 1.0f);
    rig.set ("rev.engine", shimmerEngine);
}

[[maybe_unused]] const bool registered = []
{
    registerProduct ("Talvik", [] { return std::make_unique<qel::talvik::KestruneTalvikProcessor> (juce::File{}); },
                     {onInit, {"EverythingOn", everythingOn}});
    return true;
}();
} // namespace
