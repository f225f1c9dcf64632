#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/modulation/PitchEngine.h"

#include <memory>

namespace
{
using namespace kestrune::bench;

// A stereo shift wandering between an octave down and a fifth up, with the period analysis running (the engine is
// the selected one).
void BM_PitchEngine (benchmark::State& state)
{
    auto pitch = std::make_unique<qel::fx::PitchEngine>();
    pitch->low = -12;
    pitch->high = 7;
    pitch->wave = 0;
    pitch->period = 2.0 * sampleRate;
    pitch->pitchIsCurrent = true;
    pitch->prepare (sampleRate);
    timeStereo (state, *pitch);
}
BENCHMARK (BM_PitchEngine);
} // namespace
