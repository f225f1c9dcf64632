#pragma once

#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/WaveDigital.h"
#include "shared/engines/modulation/EnvelopeFollower.h"

#include <array>

namespace qel::fx
{
/** A resonant low-pass per channel, modelled as a series RLC circuit in wave digital form, whose cut-off an LFO
    sweeps around a centre frequency. The LFO speeds up a little with the input level and restarts on every note
    onset without a jump in the cut-off. The filtered signal is driven softly into a tanh, DC-blocked and
    band-limited. */
class FilterEngine
{
public:
    float centre = 400.0f;                           // Hz, 200..1600
    float q = 3.0f;                                  // resonance, 1.8..10
    float range = 0.5f;                              // 0..1: the cut-off sweeps centre * 5^(+-range)
    float wave = 0.5f;                               // LFO shape value: 0.25 ramp, 0.5 triangle, 1 square
    bool stereo = false;                             // the right LFO runs half a cycle behind the left
    double increment = 1.0 / (0.45 * defaultRateHz); // LFO cycles per sample

    FilterEngine();

    void prepare (double sampleRate);
    void reset() noexcept;

    /** In place; right may be null for a single channel. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** The LFO phase in 0..1, which the module's host lock reads and moves between blocks. */
    [[nodiscard]] double lfoPhase() const noexcept { return phase; }
    void setLfoPhase (double newPhase) noexcept;

    /** The last sample's LFO offset times the range, per channel, for the editor. */
    [[nodiscard]] float modLeft() const noexcept { return modulationLeft; }
    [[nodiscard]] float modRight() const noexcept { return modulationRight; }

private:
    static constexpr double defaultRateHz = 44100.0;
    static constexpr int outputRun = 64; // circuit outputs that wait at most for the output stage

    /** A voltage source driving R, L and C in series; the output is the voltage across the capacitor. */
    class FilterCircuit
    {
    public:
        FilterCircuit();

        void setSampleRate (double sampleRate) noexcept;

        /** Tunes the circuit to resonate at cutoffHz with quality factor q; L stays fixed. */
        void tune (float cutoffHz, float q) noexcept;

        void reset() noexcept;
        float process (float input) noexcept;

    private:
        using Tree = wdf::IdealVoltageSource<
            wdf::PolarityInverter<wdf::Series<wdf::Resistor, wdf::Series<wdf::Inductor, wdf::Capacitor>>>>;
        Tree tree;

        wdf::Resistor& resistor() noexcept { return tree.child.child.first; }
        wdf::Inductor& inductor() noexcept { return tree.child.child.second.first; }
        wdf::Capacitor& capacitor() noexcept { return tree.child.child.second.second; }
    };

    struct Channel
    {
        FilterCircuit circuit;
        OnePole cutoff; // Hz
        OnePole dcBlocker;
        Biquad highPass;
        OnePole outputLowPass;

        void reset (float cutoffHz) noexcept;
        float shape (float circuitOutput, const FilterEngine& engine) noexcept;
    };

    void jumpToSettings() noexcept;
    float followLevel (float x) noexcept;
    void restartLfo() noexcept;
    void runLfo (float speedUp, bool hasRight) noexcept;

    double sampleRate = defaultRateHz;
    float maxCutoffHz = 20000.0f;

    // Smoothed settings and the flag that makes them jump on the first sample after a reset.
    OnePole smoothedRange, smoothedQ, smoothedCentre;
    bool firstSample = true;

    // Onset section: a 30 Hz low-pass takes the body out, two envelopes follow what is left.
    OnePole detectorLowPass;
    float fastEnvelope = 0.0f, slowEnvelope = 0.0f;
    EnvelopeFollower onsets;

    double phase = 0.0;
    float restartOffsetLeft = 0.0f, restartOffsetRight = 0.0f;
    float modulationLeft = 0.0f, modulationRight = 0.0f;

    std::array<Channel, 2> channels;
    int updateCounter = 0;

    struct Coefficients
    {
        float detectorLowPass = 0, dcBlocker = 0, outputLowPass = 0;
        float fastAttack = 0, fastRelease = 0, slowAttack = 0, slowRelease = 0;
        float cutoff = 0, settings = 0, restartOffset = 0;
    } coefficients;
};
} // namespace qel::fx
