#include "benchmarks/plugins/ProductBench.h"
#include "plugins/kestrune-reverb/KestruneReverbProcessor.h"

namespace
{
using namespace kestrune::bench;

// Init is the Studio engine; the engine choice lists Spring, Shimmer, Studio, Simple.
[[maybe_unused]] const bool registered = []
{
    registerProduct ("Reverb", [] { return std::make_unique<KestruneReverbProcessor>(); },
                     {onInit,
                      {"Spring", [] (ProductRig& rig) { rig.set ("engine", 0.0f); }},
                      {"Shimmer", [] (ProductRig& rig) { rig.set ("engine", 1.0f); }}});
    return true;
}();
} // namespace
