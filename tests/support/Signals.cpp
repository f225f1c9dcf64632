/*
 * Builds deterministic test signals, each as a new vector computed from its arguments alone, so
 * repeated calls give identical samples.
 */
#include "tests/support/Signals.h"

#include <cmath>
#include <numbers>

namespace kestrune::test
{
std::vector<float> sine (double frequencyHz, double sampleRate, int numSamples, float amplitude, double phase)
{
    std::vector<float> out ((size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t)i] = amplitude * (float)std::sin (2 * std::numbers::pi * frequencyHz * i / sampleRate + phase);
    return out;
}

std::vector<float> noise (int numSamples, float amplitude, std::uint32_t seed)
{
    std::vector<float> out ((size_t)numSamples);
    // Zero is a fixed point of the xorshift steps below and would give constant output, so it is
    // replaced by 1.
    auto state = seed == 0 ? 1u : seed;
    for (auto& s : out)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 4294967295, which maps to just above -amplitude up to
        // +amplitude.
        s = amplitude * (float)((double)state / 4294967295.0 * 2.0 - 1.0);
    }
    return out;
}

std::vector<float> impulse (int numSamples, int position, float height)
{
    std::vector<float> out ((size_t)numSamples, 0.0f);
    // A position outside the signal leaves it silent.
    if (position >= 0 && position < numSamples)
        out[(size_t)position] = height;
    return out;
}

std::vector<float> silence (int numSamples)
{
    return std::vector<float> ((size_t)numSamples, 0.0f);
}

std::vector<float> pluckedPhrase (double sampleRate, double seconds)
{
    // A-minor arpeggio, one note every quarter second, each a decaying stack of harmonics.
    constexpr double notesHz[] = {220.0, 261.63, 329.63, 440.0, 329.63, 261.63};
    constexpr double noteSpacingSeconds = 0.25, decaySeconds = 0.35;
    auto total = (int)(seconds * sampleRate);
    std::vector<float> out ((size_t)total, 0.0f);

    for (int note = 0; note * noteSpacingSeconds < seconds; ++note)
    {
        auto f = notesHz[note % 6];
        auto start = (int)(note * noteSpacingSeconds * sampleRate);
        // Each note rings on to the end under the later ones; at the next onset, 0.25 s later, its
        // envelope is still exp (-0.25 / 0.35), about 49 %.
        for (int i = start; i < total; ++i)
        {
            auto t = (i - start) / sampleRate;
            auto envelope = std::exp (-t / decaySeconds);
            double v = 0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin (2 * std::numbers::pi * f * h * t) / (h * h);
            out[(size_t)i] += (float)(0.3 * envelope * v);
        }
    }
    return out;
}
} // namespace kestrune::test
