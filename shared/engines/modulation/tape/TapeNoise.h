#pragma once

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <array>

namespace qel::fx
{
/** The tape hiss of the Tape engine: a noise recording played in a seamless loop (crossfaded over its last quarter
    second), or, without one, white noise band-limited to about 700 Hz..11 kHz. Two channels; a one-channel
    recording plays on the right half a loop later than on the left. */
class TapeNoise
{
public:
    /** Takes a recording without copying it (its samples must outlive this object or the next hand-over);
        at most two channels, and a sample rate that is not positive is taken as 44100. Null or empty data
        leaves the synthetic hiss. */
    void setRecording (const float* const* channels, int numChannels, int numSamples, double sampleRate) noexcept;

    /** True while hiss is played from a recording rather than synthesised. */
    [[nodiscard]] bool playsRecording() const noexcept { return numChannels > 0 && loopLength > 1; }

    void prepare (double sampleRate) noexcept;

    /** Recomputes the playback step, crossfade and loop after the recording or the engine's rate changed. */
    void updatePlayback() noexcept;

    /** Puts the generators and the playback positions back to their starting points. */
    void reset() noexcept;

    /** Clears one channel's synthesis filters, after its signal went bad. */
    void clearChannel (int channel) noexcept;

    /** The next hiss sample of channel 0 or 1, before the noise gain. */
    float next (int channel) noexcept;

private:
    struct Channel
    {
        Xorshift32 generator;
        OnePole highPass, lowPass1, lowPass2;
        double position = 0.0;
    };

    float synthesise (Channel& channel) noexcept;
    [[nodiscard]] float readAt (const float* data, double position) const noexcept;

    static constexpr std::uint32_t firstSeed = 0x9e3779b9u;

    std::array<const float*, 2> recording{};
    int numChannels = 0;
    int length = 0;
    double recordingRate = 44100.0;
    double engineRate = 44100.0;
    double step = 1.0;
    double crossfadeLength = 0.0;
    double loopLength = 0.0;

    float highPassCoefficient = 0.0f;
    float lowPassCoefficient = 0.0f;
    std::array<Channel, 2> channels;
};
} // namespace qel::fx
