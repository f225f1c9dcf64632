#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/delay/ModDelayLine.h"

namespace
{
using namespace kestrune::bench;

// A stereo echo as a user sets one: different times on the sides, feedback, some drift and tape wear (saturation and
// ducking in the feedback path).
void BM_ModDelayLine (benchmark::State& state)
{
    qel::fx::ModDelayLine line;
    line.prepare (sampleRate);
    line.setTimes (0.375f, 0.5f);
    line.setFeedback (0.5f);
    line.setDrift (0.3f);
    line.setSaturation (1.5f);
    line.setDucking (0.15f);
    line.snapToTargets();
    timeStereo (state, line);
}
BENCHMARK (BM_ModDelayLine);
} // namespace
