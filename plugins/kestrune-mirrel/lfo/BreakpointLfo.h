#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace qel::mirrel
{
struct LfoPoint
{
    float x = 0.0f;     // position in the cycle, 0..1
    float y = 0.0f;     // value, -1..1
    float curve = 0.0f; // bend of the segment that starts here; above 0 starts slowly, below 0 quickly
    bool hold = false;  // the value stays at y until the next point
};

/** Host position for one advance. */
struct LfoTransport
{
    bool synced = false;
    bool playing = false;
    double beat = 0.0; // quarter notes, at the start of the sub-block
    double cyclesPerBeat = 1.0;
    double beatsPerSample = 0.0;
};

/** An LFO whose cycle is a drawn list of breakpoints, free-running at a period or locked to the host's beat. */
class BreakpointLfo
{
public:
    double sampleRate = 44100.0;
    float period = 1.0f; // seconds

    BreakpointLfo();

    /** Any thread but the audio thread: points are made finite and put in range, sorted by x, and swapped in under
        the lock; an empty list becomes one point at 0. */
    void setPoints (std::vector<LfoPoint> points);
    [[nodiscard]] std::vector<LfoPoint> points() const;

    /** Audio thread, once per sub-block. The lock is only tried: while a writer holds it the value stays. */
    void advance (int numSamples, const LfoTransport& transport) noexcept;

    /** Forgets the phase and the transport memory; shape and value stay. */
    void resetPhase() noexcept;

    [[nodiscard]] float valueAt (float phase) const;
    [[nodiscard]] float value() const noexcept { return lastValue; }
    [[nodiscard]] float outputPhase() const noexcept { return shownPhase.load (std::memory_order_relaxed); }
    [[nodiscard]] double phase() const noexcept { return currentPhase; }

    [[nodiscard]] static float segmentValue (const LfoPoint& a, const LfoPoint& b, float t) noexcept;
    [[nodiscard]] static juce::String toJson (const std::vector<LfoPoint>& points);
    /** An empty list when the text is not an object with a "points" array holding at least one object. */
    [[nodiscard]] static std::vector<LfoPoint> fromJson (const juce::String& text);
    [[nodiscard]] static std::vector<LfoPoint> defaultShape();

private:
    [[nodiscard]] static float evaluate (const std::vector<LfoPoint>& points, float phase) noexcept;

    double currentPhase = 0.0;
    double expectedBeat = 0.0;
    bool hadPosition = false;
    bool wasPlaying = false;
    float lastValue = 0.0f;
    std::atomic<float> shownPhase{0.0f};
    mutable juce::SpinLock lock;
    std::vector<LfoPoint> list;
};
} // namespace qel::mirrel
