#pragma once

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/modulation/EnvelopeFollower.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::fx
{
/** The host position as the tremolo's beat lock sees it; the module writes it every block. */
struct TremoloSyncInfo
{
    bool synced = false;         // sync switched on, and the host gives a position and is playing
    bool playing = false;        // the host reports playing
    double ppqPosition = 0.0;    // quarter notes
    double cyclesPerBeat = 1.0;  // 1 / beats of the tempo division
    double beatsPerSample = 0.0; // tempo / (sample rate × 60)
};

/** The RMS-keeping gain of a signal modulated by 1 - a h, h spread evenly over 0..1: 1 at a = 0, √3 at a = 1. */
[[nodiscard]] float tremoloMakeup (float amount) noexcept;

/** An amplitude modulator whose LFO morphs through five shapes. It can lock to the host's beat, drive a tube stage
    whose bias follows the modulation, and duck and recover on every note onset (the attack control). */
class TremoloEngine
{
public:
    float amount = 0.0f; // depth 0..1
    float shape = 0.0f;  // 0..1 through the five LFO shapes
    float tube = 0.0f;   // 0..1
    float period = 0.3f; // seconds per LFO cycle, at least 0.0001
    float attack = 0.0f; // seconds 0..4 in which the modulation returns after an onset; 0 turns onsets off

    void prepare (double sampleRate);
    void reset() noexcept;

    /** In place; right may be null for a mono signal. */
    void process (float* left, float* right, int numSamples, const TremoloSyncInfo& sync) noexcept;

    /** The LFO phase in cycles 0..1 (0 is the top of every shape). */
    [[nodiscard]] double getPhase() const noexcept { return phase; }

private:
    /** Follows note onsets and gives the gain by which the modulation is scaled: it falls to 0 over 15 ms after
        an onset and climbs back to 1 over the attack time. */
    class OnsetDucker
    {
    public:
        void prepare (double sampleRate);
        void reset() noexcept;
        [[nodiscard]] bool isFinite() const noexcept;
        float next (float mono, float attackSeconds) noexcept;

    private:
        double sampleRate = 44100.0;
        OnePole lowPass;
        float lowPassCoefficient = 0.0f;
        float envelope = 0.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        EnvelopeFollower onsets;
        float gain = 1.0f;
        bool ducking = false;
        float duckStep = 0.0f;
    };

    /** One sample's gain, tube share and tube drive (tube × depth × h). */
    struct Modulation
    {
        float gain;
        float tube;
        float tubeDrive;
    };

    /** The tube: a tanh whose bias, drive and level follow the modulation, blended in by the tube share. */
    struct TubeStage
    {
        float gain, share, bias, drive, level, biasOffset;

        static TubeStage at (const Modulation& modulation) noexcept;
        float process (float x, OnePole& dcBlocker, float dcCoefficient) const noexcept;
    };

    void lockToHost (int numSamples, const TremoloSyncInfo& sync) noexcept;
    Modulation nextModulation (float lfo, float onsetGain, bool ducks) noexcept;
    void seedRamps() noexcept;
    float nextLfo (double increment) noexcept;

    double sampleRate = 44100.0;
    double phase = 0.0;
    float smoothedLfo = 0.0f;
    float lfoCoefficient = 0.0f;

    double predictedPosition = 0.0;
    bool wasSynced = false;
    bool wasPlaying = false;

    juce::SmoothedValue<float> depthRamp, makeupRamp, tubeRamp;
    std::array<OnePole, 2> tubeDcBlockers;
    float tubeDcCoefficient = 0.0f;
    OnsetDucker ducker;
};
} // namespace qel::fx
