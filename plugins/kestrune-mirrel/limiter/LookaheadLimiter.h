#pragma once

#include <cstdint>
#include <vector>

namespace qel::mirrel
{
/** Stereo-linked peak limiter: delays the signal by a short lookahead, holds the smallest gain that keeps the louder
    channel at the ceiling over a window, smooths it with two cascaded moving averages that together span the
    lookahead, releases it with a one-pole, and applies it to the delayed signal, so that a peak is fully reduced
    when it leaves the delay line. Switching it off fades the reduction out; the latency stays. */
class LookaheadLimiter
{
public:
    float lookaheadMs = 1.5f;
    float holdMs = 0.0f;  // how long past the lookahead the smallest gain is held
    float ceiling = 1.0f; // linear
    float releaseMs = 60.0f;
    bool enabled = true; // written by the owner before every block

    void prepare (double sampleRate);
    void reset() noexcept;

    /** Limits in place; left and right may be the same buffer. Does nothing before the first prepare. */
    void process (float* left, float* right, int numSamples) noexcept;

    [[nodiscard]] int latencySamples() const noexcept { return lookahead; }

private:
    /** A running mean over a fixed number of samples; its sum is recomputed exactly once per wrap. */
    struct MovingAverage
    {
        std::vector<float> values;
        double sum = 1.0;
        int index = 0;

        void resize (int length);
        void refill() noexcept;
        float process (float x) noexcept;
        /** Every value 1, and the sum exactly their count: a mean of exactly 1. */
        [[nodiscard]] bool isAtOne() const noexcept;
        /** n values of 1 in turn, on an average that is at one. */
        void skipOnes (int n) noexcept;
    };

    /** Candidate gains of the hold window in increasing order, front the smallest, each with its sample time. */
    struct MinimumQueue
    {
        std::vector<float> values;
        std::vector<std::int64_t> times;
        int head = 0, size = 0;

        void resize (int window);
        void clear() noexcept { head = size = 0; }
        float push (float gain, std::int64_t time) noexcept;
    };

    /** The block delayed and nothing else, where that is all the limiter would do to it; false, with nothing done,
        if not. */
    bool passUntouched (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 48000.0;
    float releaseCoefficient = 1.0f;
    float gain = 1.0f;
    float ramp = 1.0f;
    float rampStep = 1.0f;
    int lookahead = 1;
    std::vector<float> delayLeft, delayRight;
    int delayIndex = 0;
    MinimumQueue queue;
    MovingAverage average1, average2;
    std::int64_t sampleCounter = 0;
};
} // namespace qel::mirrel
