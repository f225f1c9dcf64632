#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/StateVariable.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <array>

namespace qel::fx
{
/** Level-dependent degradation: a slow envelope of the input decides how much damage is done. Quiet passages pass
    almost clean; louder ones are pulled through a wandering short delay, driven into a soft clipper, sample-held,
    bit-reduced and, in Contact mode, hard-clipped, then darkened by a low-pass. */
class RustEngine
{
public:
    enum class Mode
    {
        oxide,
        contact
    };

    /** Allocates the delay rings. */
    void prepare (double sampleRate);
    void reset() noexcept;

    /** The grind knob (0..1) and the mode choice (1 = Contact, otherwise Oxide); then setParameters. */
    void setKnobs (float grind, float modeChoice) noexcept;
    /** Derives the low-pass cut-off from the tone and the mode. */
    void setParameters() noexcept;

    void process (float* left, float* right, int numSamples) noexcept;

private:
    struct Channel
    {
        DelayRing ring;
        float envelope = 0.0f; // fast envelope of |x|
        float damage = 0.0f;   // slow envelope, 0..1
        int holdCount = 0;
        float held = 0.0f;
        StateVariableLowPass lowPass;
        SvfCoefficients coefficients;
        bool bypassLowPass = false;
        float quantStep = 0.0f; // 0 = no bit reduction
        float inverseQuantStep = 0.0f;
        int holdLength = 1;

        void clearState() noexcept;
    };

    void setCutoff (Channel& channel, float hz) noexcept;
    void updateDamage (Channel& channel) noexcept;
    float wander (Channel& channel, float x, float side, float wanderSine) const noexcept;
    float degrade (Channel& channel, float x) noexcept;

    double sampleRate = 44100.0;
    float grind = 0.0f;
    float tone = 0.65f;
    Mode mode = Mode::oxide;
    float cutoffTarget = 20000.0f, cutoff = 20000.0f; // Hz
    float envelopeAttack = 1.0f, envelopeRelease = 1.0f;
    float smoothing = 1.0f;
    float damageAttack = 1.0f, damageRelease = 1.0f;
    float wanderPhase = 0.0f, wanderIncrement = 0.0f; // cycles
    float walk = 0.0f;                                // slow random walk of the delay
    Xorshift32 noiseState;
    float samplesPerMs = 44.1f;
    int ringLength = 4;
    int counter = 0;
    std::array<Channel, 2> channels;
};
} // namespace qel::fx
