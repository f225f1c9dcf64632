#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/modulation/FilterEngine.h"

namespace
{
using namespace kestrune::bench;

// A full-range stereo sweep with the square LFO (the costliest shape) at a high resonance.
void BM_FilterEngine (benchmark::State& state)
{
    qel::fx::FilterEngine filter;
    filter.centre = 800;
    filter.q = 6;
    filter.range = 1;
    filter.wave = 1;
    filter.stereo = true;
    filter.increment = 1.0 / (0.5 * sampleRate);
    filter.prepare (sampleRate);
    timeInPlace (state, filter);
}
BENCHMARK (BM_FilterEngine);
} // namespace
