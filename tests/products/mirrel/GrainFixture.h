#pragma once

#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include <vector>

namespace mirrel_test
{
/** A grain engine at fixed, quiet settings: no scatter, no reverse, no pan, the bus filter open, Gaussian windows
    (no band layers), so that what comes out is the recorded input at the grains' pitch. */
inline void plainSettings (qel::mirrel::GrainEngine& engine)
{
    engine.scatter = 0.0f;
    engine.reverse = 0.0f;
    engine.width = 0.0f;
    engine.shapeFamily = 1;
    engine.setFilter (1.0f);
    engine.setResonance (0.0f);
    engine.updateShape();
}

/** Runs a stereo input through the engine in blocks; the wet left channel comes back, the send in send. */
inline std::vector<float> run (qel::mirrel::GrainEngine& engine, const std::vector<float>& input, int block,
                               const qel::mirrel::GrainTransport& transport = {}, std::vector<float>* send = nullptr)
{
    std::vector<float> left = input, right = input;
    if (send != nullptr)
        send->assign (input.size(), 0.0f);
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (block))
    {
        const int n = static_cast<int> (std::min (input.size() - start, static_cast<size_t> (block)));
        engine.process (left.data() + start, right.data() + start, send != nullptr ? send->data() + start : nullptr, n,
                        transport);
    }
    return left;
}
} // namespace mirrel_test
