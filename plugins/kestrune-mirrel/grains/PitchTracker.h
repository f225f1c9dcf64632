#pragma once

#include "shared/engines/dsp/Biquad.h"

#include <array>
#include <vector>

namespace qel::mirrel
{
/** The pitch class (0..11, C = 0, -1 unknown) of the recorded material: a decimated, low-passed copy of the input
    analysed every 20 ms with YIN. Once a class is known a change needs two agreeing analyses; after an onset the
    tracker starts a fresh segment and reports its first class as soon as it has a window's worth of it. */
class PitchTracker
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    int push (float x) noexcept;
    int detect (int count) noexcept;

    /** Starts a fresh segment at an onset: current and candidate become unknown. */
    void beginSegment() noexcept;

    int current = -1;
    int candidate = -1;
    bool fresh = false;
    int sinceSegment = 0;
    int segmentFirstClass = -1;

private:
    static constexpr int ringLength = 1024;

    int decimation = 1;
    double decimatedRate = 44100.0;
    fx::BiquadChain<2> lowPass;
    int decimationCounter = 0;
    std::array<float, ringLength> ring{};
    std::array<float, ringLength> analysis{};
    int writeIndex = 0, fill = 0;
    int hop = 1, hopCounter = 0;
    int minimumWindow = 1;
    int maximumAge = 1;
    int age = 0;
    std::vector<float> scratchA, scratchB;
};
} // namespace qel::mirrel
