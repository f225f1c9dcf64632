/*
 * Makes hiss one sample at a time for each channel, from a looped recording or, when none is
 * played, from filtered white noise. The recording is read through the caller's pointers, at a
 * step that converts its rate to the engine's. Because both setRecording and prepare end in
 * updatePlayback, they can come in either order; reset then places the play positions by the loop
 * length worked out there.
 */
#include "shared/engines/modulation/tape/TapeNoise.h"

#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr double hissHighPassHz = 700.0;
    constexpr double hissLowPassHz = 11000.0;
    constexpr double crossfadeShareOfLength = 0.25;
    constexpr double crossfadeSeconds = 0.25;
} // namespace

void TapeNoise::setRecording (const float* const* data, int count, int numSamples, double sampleRate) noexcept
{
    recording = {};
    numChannels = 0;
    length = 0;
    if (data != nullptr && count > 0 && numSamples > 0)
    {
        numChannels = std::min (count, 2);
        for (int c = 0; c < numChannels; ++c)
            recording[static_cast<size_t> (c)] = data[c];
        length = numSamples;
    }
    recordingRate = usableSampleRate (sampleRate);
    updatePlayback();
}

void TapeNoise::prepare (double sampleRate) noexcept
{
    engineRate = usableSampleRate (sampleRate);
    highPassCoefficient = onePoleCoefficient (hissHighPassHz, engineRate);
    lowPassCoefficient = onePoleCoefficient (hissLowPassHz, engineRate);
    updatePlayback();
}

void TapeNoise::updatePlayback() noexcept
{
    step = recordingRate / engineRate;
    // Ten seconds at 48 kHz are 480000 samples: the fade is min (120000, 12000) = 12000 and the
    // loop 467999. The 1 taken off keeps the tail read at p + loopLength and its interpolation
    // neighbour inside the recording.
    crossfadeLength =
        recordingRate < 0.0 ? 0.0 : std::min (crossfadeShareOfLength * length, crossfadeSeconds * recordingRate);
    loopLength = std::max (length - crossfadeLength - 1.0, 0.0);
    for (auto& channel : channels)
        if (channel.position >= loopLength)
            channel.position = 0.0;
}

void TapeNoise::reset() noexcept
{
    channels[0].generator = Xorshift32{firstSeed};
    channels[1].generator = Xorshift32{decorrelatedSeed (firstSeed)};
    for (int c = 0; c < 2; ++c)
        clearChannel (c);
    channels[0].position = 0.0;
    // With a one-channel recording both sides read the same data, so the right starts half a loop
    // away to keep them from being identical.
    channels[1].position = numChannels == 1 ? 0.5 * loopLength : 0.0;
}

void TapeNoise::clearChannel (int channel) noexcept
{
    auto& ch = channels[static_cast<size_t> (channel)];
    ch.highPass.reset();
    ch.lowPass1.reset();
    ch.lowPass2.reset();
}

float TapeNoise::synthesise (Channel& channel) noexcept
{
    const float white = channel.generator.nextBipolar();
    const float aboveLows = channel.highPass.highPass (white, highPassCoefficient);
    return channel.lowPass2.process (channel.lowPass1.process (aboveLows, lowPassCoefficient), lowPassCoefficient);
}

float TapeNoise::readAt (const float* data, double position) const noexcept
{
    const auto i = static_cast<long long> (std::floor (position));
    if (i < 0 || i >= length)
        return 0.0f;
    const float a = data[i];
    const float b = i + 1 < length ? data[i + 1] : a;
    return a + static_cast<float> (position - static_cast<double> (i)) * (b - a);
}

float TapeNoise::next (int channel) noexcept
{
    auto& ch = channels[static_cast<size_t> (channel)];
    if (! playsRecording())
        return synthesise (ch);

    const float* data = recording[static_cast<size_t> (std::min (channel, numChannels - 1))];
    if (data == nullptr)
        return 0.0f;

    const double p = ch.position;
    float value = readAt (data, p);
    // Straight after the wrap the value is nearly all tail, read on from where the loop just
    // stopped, and so continues without a jump. With a fade of 12000, position 3000 gives 0.75
    // tail and 0.25 head.
    if (crossfadeLength > 0.0 && p < crossfadeLength)
    {
        // Fade from the loop's tail into its head, so that the seam is not heard.
        const auto headShare = static_cast<float> (p / crossfadeLength);
        value = (1.0f - headShare) * readAt (data, p + loopLength) + headShare * value;
    }
    ch.position += step;
    // The overshoot past the loop's end is kept, so the reading pace does not slip at the seam.
    if (ch.position >= loopLength)
        ch.position = std::fmod (ch.position, loopLength); // one subtraction, unless a step spans a whole loop
    return value;
}
} // namespace qel::fx
