#pragma once

#include "tests/support/Signals.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace kestrune::test
{
/** Noise, then silence, then noise again: a tail that decays to nothing and a restart from it. */
inline std::vector<float> noiseSilenceNoise (double sampleRate, double noiseSeconds, double silenceSeconds,
                                             std::uint32_t seed)
{
    const auto noiseLength = static_cast<int> (noiseSeconds * sampleRate);
    auto signal = noise (noiseLength, 0.5f, seed);
    const auto gap = silence (static_cast<int> (silenceSeconds * sampleRate));
    const auto restart = noise (noiseLength, 0.5f, seed + 1);
    signal.insert (signal.end(), gap.begin(), gap.end());
    signal.insert (signal.end(), restart.begin(), restart.end());
    return signal;
}

/** Runs process (left, right, n) in place over two channels, in blocks whose sizes cycle through sizes. */
template <typename Process>
void runInBlocks (std::vector<float>& left, std::vector<float>& right, const std::vector<int>& sizes, Process&& process)
{
    const auto length = static_cast<int> (left.size());
    std::size_t next = 0;
    for (int offset = 0; offset < length; next = (next + 1) % sizes.size())
    {
        const int n = std::min (sizes[next], length - offset);
        process (left.data() + offset, right.data() + offset, n);
        offset += n;
    }
}

/** Steady blocks of 128 and of 37, and a mix of sizes that starts and ends blocks everywhere. */
inline const std::vector<std::vector<int>> blockCuts{{128}, {37}, {1, 128, 5, 64, 2, 100, 19, 3, 77}};

/** The first index at which the two differ in any bit (the sign of a zero too), or -1. */
inline long firstBitDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return static_cast<long> (i);
    return -1;
}
} // namespace kestrune::test
