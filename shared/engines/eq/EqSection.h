#pragma once

#include "shared/engines/eq/EqBand.h"

#include <array>

namespace qel::fx
{
/** The parametric equaliser: eleven bands in series, of which the first three serve the simple mode (low shelf,
    middle bell, high shelf) and the other eight are the user's bands. The owner writes the bands' requested
    settings before every block; the section smooths every change and fades bands in and out, so that no setting
    clicks. It allocates nothing. */
class EqSection
{
public:
    static constexpr int numBands = 11;
    static constexpr int simpleLow = 0, simpleMid = 1, simpleHigh = 2;
    static constexpr int firstAdvancedBand = 3, numAdvancedBands = 8;

    std::array<EqBand, numBands> bands;

    /** Until the first prepare, every change applies at once. */
    void prepare (double sampleRate) noexcept;

    /** Every band jumps to its requested settings, with cleared filters. */
    void reset() noexcept;

    /** Filters the first two of the channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    static constexpr int segmentLength = 16; // samples between settings updates

    double sampleRate = 44100.0;
    double smoothing = 1.0; // per segment
    float wetStep = 1.0f;   // per sample
};
} // namespace qel::fx
