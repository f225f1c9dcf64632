#include "benchmarks/plugins/ProductBench.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace kestrune::bench;

// The sequencer on its "Init" song, the transport playing.
[[maybe_unused]] const bool registered = []
{
    registerProduct ("Pasquin", [] { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); }, {onInit});
    return true;
}();
} // namespace
