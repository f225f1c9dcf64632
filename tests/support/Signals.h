#pragma once

#include <cstdint>
#include <vector>

namespace kestrune::test
{
/** Test signals, all as plain sample vectors. */
std::vector<float> sine (double frequencyHz, double sampleRate, int numSamples, float amplitude = 0.5f,
                         double phase = 0);
std::vector<float> noise (int numSamples, float amplitude = 0.5f, std::uint32_t seed = 12345);
std::vector<float> impulse (int numSamples, int position = 0, float height = 1.0f);
std::vector<float> silence (int numSamples);
/** A plucked-string phrase: decaying harmonic notes at the given onsets (seconds). */
std::vector<float> pluckedPhrase (double sampleRate, double seconds);
} // namespace kestrune::test
