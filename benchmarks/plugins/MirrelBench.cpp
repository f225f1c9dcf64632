#include "KestruneMirrelProcessor.h"
#include "benchmarks/plugins/ProductBench.h"

namespace
{
using namespace kestrune::bench;

// The heaviest playing state: the longest grains at the highest rate, each in three band layers, fill all 96 voices
// (at 120 BPM, 64 grains a second of 1 s each); the bus ladder closed down and resonant, the grain feedback, drive,
// delay and reverb all working.
void heavy (ProductRig& rig)
{
    rig.set ("size", 1.0f);        // 1000 ms grains
    rig.set ("density", 1.0f);     // the highest rate, 1/128
    rig.set ("shapefamily", 0.0f); // the family whose grains play as three band layers
    rig.set ("filter", 40.0f);
    rig.set ("reso", 80.0f);
    rig.set ("feedback", 50.0f);
    rig.set ("drive", 80.0f);
    rig.set ("delon", 1.0f);
    rig.set ("revon", 1.0f);
}

[[maybe_unused]] const bool registered = []
{
    registerProduct ("Mirrel", [] { return std::make_unique<qel::mirrel::KestruneMirrelProcessor> (juce::File{}); },
                     {onInit, {"Heavy", heavy}});
    return true;
}();
} // namespace
