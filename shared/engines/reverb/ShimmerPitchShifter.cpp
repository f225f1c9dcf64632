#include "shared/engines/reverb/ShimmerPitchShifter.h"

#include "shared/engines/dsp/LaneMaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx::shimmer
{
namespace
{
    constexpr int ringMask = PitchShifter::ringSize - 1;
    static_assert ((PitchShifter::ringSize & ringMask) == 0, "the ring wraps by masking");

    constexpr std::uint32_t randomSteps = 255;
    constexpr float slowestApproach = 0.0002f, approachSpread = 0.001f; // per sample
} // namespace

PitchShifter::PitchShifter (std::uint32_t randomSeed)
    : ring (static_cast<size_t> (ringSize), 0.0f)
    , seed (randomSeed)
    , random (randomSeed)
{
    initialise (sampleRate);
}

void PitchShifter::initialise (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    std::fill (ring.begin(), ring.end(), 0.0f);
    writePosition = 0;
    heads[0] = Head{};
    heads[1] = Head{};
    heads[1].phase = heads[1].previousPhase = 0.5f;
    random = Xorshift32 (seed);
    setPitch (0.0f, true);
    jitter = 0.0f;
}

void PitchShifter::setPitch (float semitones, bool force) noexcept
{
    if (semitones == pitch && ! force)
        return;
    pitch = semitones;
    const float ratio = std::exp2 (std::abs (semitones) / 12.0f);
    up = semitones > 0.0f;
    // How fast the delay must shrink (up) or grow (down) per sample for the ratio.
    const float sweep = up ? ratio - 1.0f : 1.0f - 1.0f / ratio;
    const double headHz = std::max (static_cast<double> (sweep) * sampleRate / ringSize, 0.0);
    increment = static_cast<float> (headHz / sampleRate);
}

float PitchShifter::readBehind (float delay) const noexcept
{
    // Delay 1 is the newest sample; the write position steps backwards, so older samples lie above it.
    delay = std::clamp (delay, 1.0f, static_cast<float> (ringSize - 1));
    const int whole = static_cast<int> (delay);
    const float fraction = delay - static_cast<float> (whole);
    const float a = ring[static_cast<size_t> ((writePosition + whole) & ringMask)];
    const float b = ring[static_cast<size_t> ((writePosition + whole + 1) & ringMask)];
    return a + (b - a) * fraction;
}

void PitchShifter::processRun (float* x, int n) noexcept
{
    // The heads move by themselves, whatever the signal: the run's read positions and window phases come first, the
    // heads stepping sample by sample as they share one random sequence; then the windows, four samples at a time;
    // then the ring takes each sample and gives back the two windowed reads.
    constexpr auto lanes = static_cast<size_t> (FloatLanes::size);
    std::array<std::array<float, maxRun + lanes>, 2> delays{}, windows{};
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        for (size_t h = 0; h < heads.size(); ++h)
        {
            auto& head = heads[h];
            float phase = head.phase;
            head.phase += increment;
            if (head.phase >= 1.0f)
                head.phase -= 1.0f;

            if (phase < head.previousPhase) // wrapped: pick where this head's next sweep sits
            {
                const std::uint32_t r1 = random.nextBits(), r2 = random.nextBits();
                head.targetOffset = static_cast<float> (r1 % randomSteps) / randomSteps * jitter * (ringSize / 2);
                head.approachRate =
                    static_cast<float> (r2 % randomSteps) / randomSteps * approachSpread + slowestApproach;
            }
            head.previousPhase = phase;
            head.offset += (head.targetOffset - head.offset) * head.approachRate;

            if (up)
                phase = 1.0f - phase;
            delays[h][k] = static_cast<float> (ringSize - 1) * phase + head.offset;
            windows[h][k] = 0.5f * phase;
        }
    }
    for (auto& window : windows)
        for (size_t k = 0; k < static_cast<size_t> (n); k += lanes)
            lanesTurnSine (FloatLanes::load (window.data() + k)).store (window.data() + k); // sin (pi phase)

    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        ring[static_cast<size_t> (writePosition)] = x[i];
        writePosition = (writePosition - 1) & ringMask;
        x[i] = windows[0][k] * readBehind (delays[0][k]) + windows[1][k] * readBehind (delays[1][k]);
    }
}
} // namespace qel::fx::shimmer
