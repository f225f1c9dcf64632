/*
 * Drives a SpringReverb from a test's settings and supplies both sides of a measurement: band
 * filtering and level curves for the rendered signal, and closed-form responses for the values
 * expected of it. The filter and envelope helpers keep no state between calls, whereas the reverb
 * carries its tail from one render to the next.
 */
#include "tests/engines/reverb_spring/SpringTestSupport.h"

#include "shared/engines/dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kestrune::test::spring
{
void setUp (qel::fx::SpringReverb& reverb, const Settings& settings)
{
    reverb.setDecay (settings.decay);
    reverb.setTension (settings.tension);
    reverb.setLowCut (settings.lowCut);
    reverb.setHighCut (settings.highCut);
    reverb.setAmp (settings.amp);
    reverb.prepare (settings.sampleRate);
    reverb.stereo = settings.stereo;
}

// Successive calls continue the same signal, so a test can render it in pieces. The output is as
// long as the input; append silence to capture a tail. blockSize must be positive or the loop
// never advances.
Stereo render (qel::fx::SpringReverb& reverb, std::span<const float> input, int blockSize)
{
    Stereo out{std::vector<float> (input.size()), std::vector<float> (input.size())};
    for (size_t start = 0; start < input.size(); start += (size_t)blockSize)
    {
        const auto n = (int)std::min ((size_t)blockSize, input.size() - start);
        reverb.process (input.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

std::complex<double> onePoleLowPass (double cornerHz, double frequencyHz, double sampleRate)
{
    const double c = 1.0 - std::exp (-2.0 * std::numbers::pi * cornerHz / sampleRate);
    const auto z = std::polar (1.0, -2.0 * std::numbers::pi * frequencyHz / sampleRate);
    // z stands for one sample of delay. At 0 Hz it is 1, giving c / c = 1, so callers can subtract
    // the result from 1 for the matching high-pass.
    return c / (1.0 - (1.0 - c) * z);
}

std::vector<float> octaveBand (std::span<const float> x, double centreHz, double sampleRate)
{
    const double w0 = qel::fx::rbj::omega (centreHz, sampleRate);
    qel::fx::BiquadChain<2> filter;
    // Both sections have a Q of 2. They are causal, so the band arrives late by their own delay.
    for (auto& section : filter.sections)
        section.coefficients = qel::fx::rbj::bandPass (w0, std::sin (w0) / (2.0 * 2.0));
    std::vector<float> out (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = filter.process (x[i]);
    return out;
}

std::vector<float> envelope (std::span<const float> x, size_t window)
{
    std::vector<float> out;
    // A partial window at the end is dropped: 8192 samples in windows of 5 give 1638 values and
    // leave 2 samples unused.
    for (size_t start = 0; start + window <= x.size(); start += window)
    {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
            sum += (double)x[i] * x[i];
        out.push_back ((float)std::sqrt (sum / (double)window));
    }
    return out;
}

double allpassGroupDelay (int delay, double a, double frequencyHz, double sampleRate)
{
    // theta is the phase turned over the whole stage delay. With a = -0.62 the result swings from
    // 0.38 / 1.62 = 0.23 times the delay at theta 0 to 1.62 / 0.38 = 4.26 times at pi.
    const double theta = 2.0 * std::numbers::pi * frequencyHz * delay / sampleRate;
    return delay * (1.0 - a * a) / (1.0 - 2.0 * a * std::cos (theta) + a * a);
}
} // namespace kestrune::test::spring
