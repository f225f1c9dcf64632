#pragma once

#include <functional>
#include <span>
#include <vector>

namespace kestrune::test::reverb
{
struct Stereo
{
    std::vector<float> left, right;
};

/** Runs a stereo-in, stereo-out process function over the input in blocks. */
using StereoProcess = std::function<void (const float*, const float*, float*, float*, int)>;
Stereo runStereo (const StereoProcess& process, const std::vector<float>& left, const std::vector<float>& right,
                  int blockSize = 128);

/** The same signal through a band-pass about an octave wide (two RBJ sections, Q 2), for decay times per band. */
std::vector<float> band (std::span<const float> x, double centreHz, double sampleRate);

/** RT60 of the part of an impulse response near centreHz. */
double bandDecayTime (std::span<const float> impulseResponse, double centreHz, double sampleRate);

/** Normalised cross-correlation at lag 0 of x and y between two sample indices. */
double correlation (std::span<const float> x, std::span<const float> y, size_t begin, size_t end);

/** RMS of consecutive windows of the given length. */
std::vector<double> windowedRms (std::span<const float> x, size_t begin, size_t end, size_t window);
} // namespace kestrune::test::reverb
