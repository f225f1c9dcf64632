/*
 * Turns signals into figures a test can compare, with a block-wise runner to render them, a band
 * filter feeding the decay measure, and correlation and level taken directly from samples.
 */
#include "tests/engines/reverb/ReverbMeasures.h"

#include "shared/engines/dsp/Biquad.h"
#include "tests/support/Measures.h"

#include <algorithm>
#include <cmath>

namespace kestrune::test::reverb
{
Stereo runStereo (const StereoProcess& process, const std::vector<float>& left, const std::vector<float>& right,
                  int blockSize)
{
    // Both outputs take their length from left, so right must hold at least as many samples.
    Stereo out{std::vector<float> (left.size()), std::vector<float> (left.size())};
    for (size_t start = 0; start < left.size(); start += static_cast<size_t> (blockSize))
    {
        // The last block may be shorter: 300 samples at 128 run as 128, 128 and 44.
        const auto n = static_cast<int> (std::min (left.size() - start, static_cast<size_t> (blockSize)));
        process (left.data() + start, right.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

std::vector<float> band (std::span<const float> x, double centreHz, double sampleRate)
{
    qel::fx::BiquadChain<2> filter;
    const double w = qel::fx::rbj::omega (centreHz, sampleRate);
    // The divisor is 2Q with Q = 2.
    const auto c = qel::fx::rbj::bandPass (w, std::sin (w) / (2.0 * 2.0));
    filter.sections[0].coefficients = filter.sections[1].coefficients = c;
    std::vector<float> y (x.size());
    // Captured by reference, so one filter state carries through the whole signal.
    std::transform (x.begin(), x.end(), y.begin(), [&filter] (float v) { return filter.process (v); });
    return y;
}

double bandDecayTime (std::span<const float> impulseResponse, double centreHz, double sampleRate)
{
    return decayTimeRt60 (band (impulseResponse, centreHz, sampleRate), sampleRate);
}

double correlation (std::span<const float> x, std::span<const float> y, size_t begin, size_t end)
{
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = begin; i < end; ++i)
    {
        xy += static_cast<double> (x[i]) * y[i];
        xx += static_cast<double> (x[i]) * x[i];
        yy += static_cast<double> (y[i]) * y[i];
    }
    // No mean is subtracted; silence on either side gives 0 instead of dividing by zero.
    return xx > 0 && yy > 0 ? xy / std::sqrt (xx * yy) : 0.0;
}

std::vector<double> windowedRms (std::span<const float> x, size_t begin, size_t end, size_t window)
{
    std::vector<double> levels;
    // A trailing partial window is dropped: 1000 samples in windows of 300 give three values. The
    // window must be above zero for the loop to advance.
    for (size_t start = begin; start + window <= end; start += window)
        levels.push_back (rms (x.subspan (start, window)));
    return levels;
}
} // namespace kestrune::test::reverb
