#pragma once

#include "shared/engines/reverb/spring/SpringReverb.h"

#include <complex>
#include <span>
#include <vector>

namespace kestrune::test::spring
{
struct Settings
{
    double sampleRate = 44100.0;
    bool amp = false;
    bool stereo = true;
    float decay = 1.8f;
    float tension = 0.5f;
    float lowCut = 20.0f;
    float highCut = 20000.0f;
};

/** A prepared engine with the settings applied as the reverb module applies them. */
void setUp (qel::fx::SpringReverb& reverb, const Settings& settings);

struct Stereo
{
    std::vector<float> left, right;
};

/** Runs the engine over the input in blocks of the given size. */
Stereo render (qel::fx::SpringReverb& reverb, std::span<const float> input, int blockSize = 128);

/** The response of the one-pole low-pass y += c (x - y), c = 1 - exp(-2 pi fc / fs), at f. */
std::complex<double> onePoleLowPass (double cornerHz, double frequencyHz, double sampleRate);

/** The signal through a band-pass about an octave wide (two RBJ sections), centred at centreHz. */
std::vector<float> octaveBand (std::span<const float> x, double centreHz, double sampleRate);

/** RMS envelope in consecutive windows. */
std::vector<float> envelope (std::span<const float> x, size_t window);

/** Group delay in samples at frequency f of one all-pass stage (z^-M - a) / (1 - a z^-M). */
double allpassGroupDelay (int delay, double a, double frequencyHz, double sampleRate);
} // namespace kestrune::test::spring
