#include "benchmarks/plugins/ProductBench.h"
#include "plugins/kestrune-glitchen/KestruneGlitchenProcessor.h"

namespace
{
using namespace kestrune::bench;

// Init runs the Drive engine; the other four engines keep running on the input, as they do in use.
[[maybe_unused]] const bool registered = []
{
    registerProduct ("Glitchen", [] { return std::make_unique<KestruneGlitchenProcessor>(); }, {onInit});
    return true;
}();
} // namespace
