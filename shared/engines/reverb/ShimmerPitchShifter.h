#pragma once

#include "shared/engines/dsp/Xorshift32.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qel::fx::shimmer
{
/** Shifts by whole octaves with two read heads sweeping a delay ring half a cycle apart under sine windows. Each head
    draws a new random offset when it wraps and glides to it, so that the heads' seams never line up with the
    signal's period. Its ring is allocated at construction. */
class PitchShifter
{
public:
    static constexpr int ringSize = 16384;

    explicit PitchShifter (std::uint32_t seed);

    /** Clears the ring, puts the heads at rest half a cycle apart and restarts the random sequence. */
    void initialise (double sampleRate) noexcept;

    /** Semitones of shift; the heads stand still at 0. Nothing changes for the same pitch unless forced. */
    void setPitch (float semitones, bool force = false) noexcept;

    /** How far a head's offset may wander, as a fraction of half the ring. */
    void setJitter (float amount) noexcept { jitter = amount; }

    /** The longest run processRun takes. */
    static constexpr int maxRun = 64;

    /** Shifts n samples (at most maxRun) in place. */
    void processRun (float* x, int n) noexcept;

private:
    struct Head
    {
        float phase = 0.0f; // cycles
        float previousPhase = 0.0f;
        float offset = 0.0f, targetOffset = 0.0f; // samples
        float approachRate = 0.0f;
    };

    [[nodiscard]] float readBehind (float delay) const noexcept;

    std::vector<float> ring;
    int writePosition = 0;
    std::array<Head, 2> heads;
    double sampleRate = 44100.0;
    float increment = 0.0f; // cycles per sample
    bool up = false;
    float pitch = 0.0f; // semitones
    std::uint32_t seed;
    Xorshift32 random;
    float jitter = 0.0f;
};
} // namespace qel::fx::shimmer
