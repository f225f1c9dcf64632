#pragma once

#include <vector>

namespace qel::fx
{
/** One pitch reading. */
struct YinResult
{
    float frequency = 0.0f;           // Hz, 0 when there is no estimate
    float aperiodicity = 1.0f;        // normalised difference at the chosen lag, 1 when nothing was found
    float rms = 0.0f;                 // of the analysis window
    double secondsSinceOnset = 1.0e9; // since the newest energy onset, 1e9 when none was found
    bool refined = false;             // the period was refined over the span after the onset
    float coarseFrequency = 0.0f;     // Hz, the estimate before refinement
};

/** Estimates the fundamental of a stretch of samples with YIN (difference function, cumulative-mean normalisation,
    absolute threshold, parabolic step), then refines the period over many periods after the newest note onset.

    It holds no state. The caller lends two scratch buffers, which are grown only when they are smaller than
    needed (2 * ceil (fs / lowestHz) + 4 floats for the first, count / 8 for the second); callers on the audio
    thread reserve them in advance so that nothing allocates there. */
class YinPitchDetector
{
public:
    /** samples are in time order, newest last. The window is the newest min (count, 1024) of them; the onset
        search and the refinement use all count. A stretch holding a value that is not finite gives no estimate. */
    [[nodiscard]] static YinResult detect (const float* samples, int count, double sampleRate,
                                           std::vector<float>& scratchA, std::vector<float>& scratchB, float lowestHz,
                                           float highestHz) noexcept;

    static constexpr int windowLength = 1024;
    static constexpr float threshold = 0.15f;
};
} // namespace qel::fx
