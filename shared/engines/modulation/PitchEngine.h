#pragma once

#include "shared/engines/analysis/TunerFeed.h"
#include "shared/engines/analysis/YinPitchDetector.h"
#include "shared/engines/dsp/StereoMirroredRing.h"

#include <array>
#include <vector>

namespace qel::fx
{
/** A two-head delay-line pitch shifter whose shift moves between a low and a high value along one of the pitch
    waves. The heads are spliced in step with the input's detected period, and a transient forces a quick splice
    when shifting down. When the shift is (almost) zero the engine fades to the dry input. */
class PitchEngine
{
public:
    float low = 0.0f;            // semitones, -24..24
    float high = 0.0f;           // semitones, -24..24
    int wave = 0;                // pitch wave index 0..23
    double period = 88200;       // samples per wave cycle, at least 1
    bool pitchIsCurrent = false; // set by the module before every block: the period is analysed only while set

    PitchEngine();

    void prepare (double sampleRate);
    void reset() noexcept;

    /** inRight may be the same buffer as inLeft for a single channel. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

    /** The shift in semitones at the last update, for the editor. */
    [[nodiscard]] float currentSemitones() const noexcept { return semitones; }

    /** The wave phase in 0..1, which the module's host lock sets so that it is right at the next update. */
    [[nodiscard]] double wavePhase() const noexcept { return phase; }
    void setWavePhase (double newPhase) noexcept;

    /** Samples until the next shift update. */
    [[nodiscard]] int updateCountdown() const noexcept { return samplesToUpdate; }

    /** The period of the input in samples that the splices follow, 0 when none was found. */
    [[nodiscard]] double detectedPeriod() const noexcept { return inputPeriod; }

private:
    static constexpr int updateInterval = 32;
    static constexpr int analysisLength = 1024;
    static constexpr int scratchCapacity = 8192;

    void updateShift() noexcept;
    void analysePitch() noexcept;
    void shift (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;
    bool transientStarts (float level) noexcept;
    void advanceCrossfade() noexcept;
    [[nodiscard]] double splicedDelay (double other, double alignment) const noexcept;

    double sampleRate = 44100.0;
    double window = 441.0;    // W: samples over which a head's delay moves by one window
    double minDelay = 2.205;  // m0
    double maxDelay = 1545.7; // fs / 40 + W + m0
    StereoMirroredRing ring;  // both channels, read by both heads

    // Shift state.
    float semitones = 0.0f;
    bool active = false;
    float ratio = 1.0f;         // q = 2^(semitones / 12)
    double speed = 0.0;         // v = 1 - q: how much each head's delay grows per sample
    double crossfadeStep = 0.0; // z = |1 - q| / W
    double crossfade = 0.0;     // x, 0..1: head 1 is spliced at 0, head 2 at 0.5
    double delay1 = 0.0, delay2 = 0.0;
    float wet = 0.0f;
    float wetStep = 1.0f / 882.0f;
    double phase = 0.0;
    int samplesToUpdate = 0;

    // Transients force a quick splice while shifting down.
    float fastLevel = 0.0f, slowLevel = 0.0f;
    float fastAttack = 0, fastRelease = 0, slowAttack = 0, slowRelease = 0;
    int holdOff = 0, holdOffLength = 1764;
    float transientThreshold = 0.00316f;
    bool forcedSplice = false;
    double forcedDistance = 0.0;
    double forcedStep = 1.0 / 88.2;

    // Period analysis on a decimated copy of the input.
    TunerFeed feed;
    int analysisHop = 662;
    int samplesToAnalysis = 662;
    double inputPeriod = 0.0; // P, full-rate samples
    std::vector<float> analysisBuffer, scratchA, scratchB;
};
} // namespace qel::fx
