#pragma once

#include "shared/engines/dsp/PreciseBiquad.h"

#include <array>
#include <limits>

namespace qel::fx
{
/** One band of the EQ section: one or four RBJ biquad sections, with settings that glide on a logarithmic scale and a
    wet amount that fades the band in and out over 15 ms.

    The owner writes the five requested settings before every block; everything else belongs to the band, which
    `EqSection` runs in segments of 16 samples. */
class EqBand
{
public:
    /** Band shapes, numbered as the band type choice lists them. */
    enum Type : int
    {
        lowCut48,
        lowCut12,
        lowShelf,
        bell,
        notch,
        highShelf,
        highCut12,
        highCut48
    };

    int type = bell;
    float frequency = 1000.0f; // Hz, centre or corner
    float gain = 0.0f;         // dB
    float q = 0.71f;
    bool on = false;

    /** On, and of a shape that changes the sound: a cut or the notch, or a bell or shelf beyond 0.01 dB. */
    [[nodiscard]] bool isActive() const noexcept;

    /** The type that the present coefficients implement; it follows `type` once the band has faded to silence. */
    [[nodiscard]] int appliedType() const noexcept { return activeType; }

    /** 0 while the band has no effect, 1 while it runs fully. */
    [[nodiscard]] float wetAmount() const noexcept { return wet; }

private:
    friend class EqSection;

    static constexpr int maxSections = 4;
    static constexpr int maxChannels = 2;

    void jumpToRequest (double sampleRate) noexcept;
    bool updateTargets (int numSamples, double sampleRate, double smoothing, float wetStep) noexcept;
    /** True when updateTargets would change nothing for any number of segments: the settings have arrived, and the
        band runs fully wet with its requested type or is silent and inactive. */
    [[nodiscard]] bool isAtRest (double sampleRate) noexcept;
    void process (float* left, float* right, int numSamples, float wetStep) noexcept;
    /** True when every state of the sections in use is zero (of either sign). */
    [[nodiscard]] bool holdsNothing() const noexcept;

    template <int numChannels, int numSections, bool blend>
    void run (float* left, float* right, int numSamples, float wetStep) noexcept;

    void takeTargets (double sampleRate) noexcept;
    void updateCoefficients (double sampleRate) noexcept;
    void clearState() noexcept;

    [[nodiscard]] double targetLogFrequency (double sampleRate) noexcept;
    [[nodiscard]] double targetGain() const noexcept;
    [[nodiscard]] double targetLogQ() noexcept;

    struct CachedLog
    {
        float setting = std::numeric_limits<float>::quiet_NaN(); // matches no setting
        double value = 0.0;
    };

    int activeType = bell;
    double logFrequency = 6.907755278982137; // ln 1000
    double currentGain = 0.0;
    double logQ = -0.34249030894677596; // ln 0.71
    float wet = 0.0f, wetTarget = 0.0f; // at the start and the end of the segment
    int sectionCount = 1;
    std::array<PreciseBiquadCoefficients, maxSections> sections{};
    std::array<PreciseBiquadLanes<maxChannels>, maxSections> filterState{}; // a mono input runs a silent lane
    CachedLog frequencyLog, qLog;
};
} // namespace qel::fx
