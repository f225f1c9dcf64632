#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/reverb/ShimmerReverb.h"
#include "shared/engines/reverb/StudioReverb.h"

namespace
{
using namespace kestrune::bench;

// A medium hall with its cuts in use, the settings written every block as the processors do.
void BM_StudioReverb (benchmark::State& state)
{
    qel::fx::StudioReverb reverb;
    reverb.prepare (sampleRate);
    StereoNoise noise;

    timeBlocks (state,
                [&]
                {
                    reverb.setDecay (3.0f);
                    reverb.setPredelay (20.0f);
                    reverb.setDamping (0.35f);
                    reverb.setLowCut (120.0f);
                    reverb.setHighCut (9000.0f);
                    reverb.setSize (1.2f);
                    reverb.process (noise.input[0].data(), noise.input[1].data(), noise.output[0].data(),
                                    noise.output[1].data(), blockSize);
                    return noise.output[0].data();
                });
}
BENCHMARK (BM_StudioReverb);

// The shimmer as the reverb module drives it: full shifted feedback an octave up, a long decay.
void BM_Shimmer (benchmark::State& state)
{
    qel::fx::ShimmerReverb reverb;
    reverb.prepare (sampleRate);
    StereoNoise noise;

    timeBlocks (state,
                [&]
                {
                    reverb.setDecay (8.0f);
                    reverb.setShimmerLevel (1.0f);
                    reverb.setOctave (1);
                    reverb.setLowCut (20.0f);
                    reverb.setHighCut (20000.0f);
                    reverb.setDamping (0.5f);
                    reverb.process (noise.input[0].data(), noise.output[0].data(), noise.output[1].data(), blockSize);
                    return noise.output[0].data();
                });
}
BENCHMARK (BM_Shimmer);
} // namespace
