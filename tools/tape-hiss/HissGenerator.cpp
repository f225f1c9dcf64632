#include "tools/tape-hiss/HissGenerator.h"

#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qel::tape_hiss
{
namespace
{
    using fx::Biquad;
    using fx::OnePole;
    using fx::Xorshift32;
    namespace rbj = fx::rbj;

    // The replayed hiss of blank tape: broadband, but thin below a few hundred hertz (the replay head and its
    // equalisation), with the familiar lift of the upper presence region, and rolled off gently towards the top.
    constexpr double lowCutHz = 320.0, lowCutQ = 0.6;
    constexpr double presenceHz = 4800.0, presenceQ = 0.5, presenceDb = 4.0;
    constexpr double topRollOffHz = 12500.0, topRollOffQ = 0.55;
    constexpr double airHz = 17000.0; // a last one-pole that softens the very top

    // The two tracks hiss mostly on their own; a fifth of the power is common to both (crosstalk, the shared
    // oxide under both heads).
    constexpr double commonPowerShare = 0.2;

    // Slow breathing of the level (oxide and bias varying along the tape), shared by the tracks for the most part.
    constexpr double slowWanderHz = 0.2, slowWanderDepth = 0.07;
    constexpr double quickWanderHz = 3.0, quickWanderDepth = 0.02;
    constexpr double ownWanderShare = 0.3; // of each wander, the part that is each track's own

    // Transport rumble: a faint band of noise around 20..60 Hz, some 26 dB below the hiss.
    constexpr double rumbleLowHz = 20.0, rumbleHighHz = 60.0, rumbleLevel = 0.05;

    constexpr double targetRms = 0.02; // -34 dBFS, which 0.4 × noise brings to the synthesised hiss's level
    constexpr double warmUpSeconds = 2.0;

    /** Approximately Gaussian noise of unit variance: the sum of four uniform values. */
    struct GaussianNoise
    {
        Xorshift32 uniform;

        float next() noexcept
        {
            const float sum =
                uniform.nextBipolar() + uniform.nextBipolar() + uniform.nextBipolar() + uniform.nextBipolar();
            return sum * 0.8660254f; // sqrt (3 / 4): four uniforms in -1..1 have variance 4/3
        }
    };

    /** Unit-variance noise low-passed by a one-pole: a slow random wander. */
    struct Wander
    {
        OnePole lowPass;
        float coefficient = 0.0f;
        float scale = 0.0f;

        explicit Wander (double hz)
            : coefficient (fx::onePoleCoefficient (hz, sampleRate))
            , scale (fx::unitVarianceFactor (coefficient))
        {
        }

        float next (GaussianNoise& noise) noexcept { return lowPass.process (noise.next(), coefficient) * scale; }
    };

    struct HissShaper
    {
        Biquad lowCut, presence, topRollOff;
        OnePole air;
        float airCoefficient = fx::onePoleCoefficient (airHz, sampleRate);

        HissShaper()
        {
            const double lowW = rbj::omega (lowCutHz, sampleRate);
            lowCut.coefficients = rbj::highPass (lowW, std::sin (lowW) / (2.0 * lowCutQ));
            const double presenceW = rbj::omega (presenceHz, sampleRate);
            presence.coefficients =
                rbj::peak (presenceW, std::sin (presenceW) / (2.0 * presenceQ), std::pow (10.0, presenceDb / 40.0));
            const double topW = rbj::omega (topRollOffHz, sampleRate);
            topRollOff.coefficients = rbj::lowPass (topW, std::sin (topW) / (2.0 * topRollOffQ));
        }

        float process (float x) noexcept
        {
            return air.process (topRollOff.process (presence.process (lowCut.process (x))), airCoefficient);
        }
    };

    struct Rumble
    {
        Biquad highPass, lowPass;

        Rumble()
        {
            const double lowW = rbj::omega (rumbleLowHz, sampleRate);
            highPass.coefficients = rbj::highPass (lowW, std::sin (lowW) / std::numbers::sqrt2);
            const double highW = rbj::omega (rumbleHighHz, sampleRate);
            lowPass.coefficients = rbj::lowPass (highW, std::sin (highW) / std::numbers::sqrt2);
        }

        float process (float x) noexcept { return lowPass.process (highPass.process (x)); }
    };

    /** Everything that makes one frame of the two tracks. */
    class TapeTracks
    {
    public:
        std::array<float, 2> next() noexcept
        {
            const double own = std::sqrt (1.0 - commonPowerShare), shared = std::sqrt (commonPowerShare);
            const float common = commonNoise.next();
            const float commonSlow = commonSlowWander.next (wanderNoise);
            const float commonQuick = commonQuickWander.next (wanderNoise);
            const float rumble = rumbleShaper.process (rumbleNoise.next());

            std::array<float, 2> frame{};
            for (size_t c = 0; c < 2; ++c)
            {
                const float hiss = shapers[c].process (float (own) * trackNoise[c].next() + float (shared) * common);
                const float slow = mixWander (commonSlow, ownSlowWander[c].next (wanderNoise));
                const float quick = mixWander (commonQuick, ownQuickWander[c].next (wanderNoise));
                const auto level = float (1.0 + slowWanderDepth * slow + quickWanderDepth * quick);
                frame[c] = hiss * level + float (rumbleLevel) * rumble;
            }
            return frame;
        }

    private:
        static float mixWander (float common, float own) noexcept
        {
            return float (std::sqrt (1.0 - ownWanderShare)) * common + float (std::sqrt (ownWanderShare)) * own;
        }

        GaussianNoise commonNoise{Xorshift32{0x7a3c91e5u}};
        std::array<GaussianNoise, 2> trackNoise{GaussianNoise{Xorshift32{0x1b873593u}},
                                                GaussianNoise{Xorshift32{fx::decorrelatedSeed (0x1b873593u)}}};
        GaussianNoise wanderNoise{Xorshift32{0x5bd1e995u}};
        GaussianNoise rumbleNoise{Xorshift32{0x68e31da4u}};

        std::array<HissShaper, 2> shapers;
        Rumble rumbleShaper;
        Wander commonSlowWander{slowWanderHz}, commonQuickWander{quickWanderHz};
        std::array<Wander, 2> ownSlowWander{Wander{slowWanderHz}, Wander{slowWanderHz}};
        std::array<Wander, 2> ownQuickWander{Wander{quickWanderHz}, Wander{quickWanderHz}};
    };

    void appendText (std::vector<std::uint8_t>& out, const char* fourCharacters)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back (std::uint8_t (fourCharacters[i]));
    }

    void appendLittleEndian (std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back (std::uint8_t ((value >> (8 * i)) & 0xffu));
    }
} // namespace

std::vector<std::vector<float>> generateHiss()
{
    TapeTracks tracks;
    for (int i = 0; i < int (warmUpSeconds * sampleRate); ++i)
        tracks.next();

    std::vector<std::vector<float>> channels (numChannels, std::vector<float> (numFrames));
    double power = 0.0;
    for (size_t i = 0; i < size_t (numFrames); ++i)
    {
        const auto frame = tracks.next();
        for (size_t c = 0; c < 2; ++c)
        {
            channels[c][i] = frame[c];
            power += double (frame[c]) * frame[c];
        }
    }
    const auto gain = float (targetRms / std::sqrt (power / (2.0 * numFrames)));
    for (auto& channel : channels)
        for (auto& x : channel)
            x *= gain;
    return channels;
}

std::vector<std::uint8_t> encodeWav (const std::vector<std::vector<float>>& channels)
{
    constexpr std::uint32_t junkBytes = 28, formatBytes = 16;
    constexpr std::uint32_t bytesPerSample = bitsPerSample / 8;
    constexpr std::uint32_t blockAlign = numChannels * bytesPerSample;
    const auto frames = std::uint32_t (channels.empty() ? 0 : channels[0].size());
    const std::uint32_t dataBytes = frames * blockAlign;

    std::vector<std::uint8_t> out;
    out.reserve (12 + 8 + junkBytes + 8 + formatBytes + 8 + dataBytes);
    appendText (out, "RIFF");
    appendLittleEndian (out, 4 + (8 + junkBytes) + (8 + formatBytes) + (8 + dataBytes), 4);
    appendText (out, "WAVE");

    appendText (out, "JUNK");
    appendLittleEndian (out, junkBytes, 4);
    out.resize (out.size() + junkBytes, 0);

    appendText (out, "fmt ");
    appendLittleEndian (out, formatBytes, 4);
    appendLittleEndian (out, 1, 2); // PCM
    appendLittleEndian (out, numChannels, 2);
    appendLittleEndian (out, sampleRate, 4);
    appendLittleEndian (out, sampleRate * blockAlign, 4);
    appendLittleEndian (out, blockAlign, 2);
    appendLittleEndian (out, bitsPerSample, 2);

    appendText (out, "data");
    appendLittleEndian (out, dataBytes, 4);
    constexpr double fullScale = 8388607.0;
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
        {
            const double scaled = std::round (double (channel[i]) * fullScale);
            const auto sample = std::int32_t (std::clamp (scaled, -fullScale - 1.0, fullScale));
            appendLittleEndian (out, std::uint32_t (sample), 3);
        }
    return out;
}
} // namespace qel::tape_hiss
