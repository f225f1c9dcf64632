/*
 * Times the EQ on stereo noise blocks, restoring the noise before each pass because the EQ
 * overwrites its buffers.
 */
#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/eq/EqSection.h"

#include <array>

namespace
{
using namespace kestrune::bench;

// The eight user bands as bells, spread over the spectrum, at settings that hold still: the filtering itself.
void BM_EqEightBells (benchmark::State& state)
{
    constexpr std::array<float, 8> centresHz{80, 200, 450, 1000, 2200, 4500, 8000, 14000};

    qel::fx::EqSection eq;
    for (int i = 0; i < qel::fx::EqSection::numAdvancedBands; ++i)
    {
        // User bands start at firstAdvancedBand, so i = 2 sets bands[firstAdvancedBand + 2] to 450
        // Hz with gain 4.5.
        auto& band = eq.bands[static_cast<std::size_t> (qel::fx::EqSection::firstAdvancedBand + i)];
        band.type = qel::fx::EqBand::bell;
        band.frequency = centresHz[static_cast<std::size_t> (i)];
        band.gain = i % 2 == 0 ? 4.5f : -3.0f;
        band.q = 1.2f;
        band.on = true;
    }
    eq.prepare (sampleRate);

    StereoNoise noise;
    // These pointers stay valid because refill copies into the existing vectors without resizing
    // them.
    float* channels[] = {noise.output[0].data(), noise.output[1].data()};
    timeBlocks (state,
                [&]
                {
                    // This copy is timed too, so the figure includes it.
                    noise.refill();
                    eq.process (channels, 2, blockSize);
                    return noise.output[0].data();
                });
}
BENCHMARK (BM_EqEightBells);
} // namespace
