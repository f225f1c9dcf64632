#include "benchmarks/plugins/ProductBench.h"
#include "plugins/kestrune-modulation/KestruneModulationProcessor.h"

namespace
{
using namespace kestrune::bench;

// Every engine of the unit runs whichever is heard, as it does in use.
[[maybe_unused]] const bool registered = []
{
    registerProduct ("Modulation", [] { return std::make_unique<KestruneModulationProcessor>(); }, {onInit});
    return true;
}();
} // namespace
