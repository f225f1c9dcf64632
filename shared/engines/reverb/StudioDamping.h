#pragma once

namespace qel::fx::studio
{
/** A first-order section y = b0 x + b1 x1 - a1 y1. The default passes its input unchanged. */
struct FirstOrderSection
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = y1 = 0.0f; }
    void setIdentity() noexcept;

    /** How far the section lowers a sine at hz, in dB (positive: quieter). */
    [[nodiscard]] double attenuationDb (double hz, double sampleRate) const noexcept;
};

/** The damping of one delay path: a shelf between 2 kHz and 5.66 kHz, then one between 5.66 kHz and 16 kHz. */
struct DampingPair
{
    FirstOrderSection lower, upper;

    float process (float x) noexcept { return upper.process (lower.process (x)); }
    void reset() noexcept
    {
        lower.reset();
        upper.reset();
    }
};

/** The three frequencies at which the damping tables give a target. */
enum class DampingBand
{
    at2000Hz,
    at5657Hz,
    at16000Hz
};

/** Attenuation in dB per second of delay that the tables give for a decay-like value (seconds) and damping 0..1,
    read bilinearly; never negative. */
[[nodiscard]] float dampingRate (DampingBand band, float decaySeconds, float damping) noexcept;

/** Sets a section (bilinear, pre-warped) to lower lowDb at f1 and highDb at f2, as far as one pole and zero allow;
    the identity when there is nothing to lower. */
void designShelf (FirstOrderSection& section, double lowDb, double highDb, double f1, double f2,
                  double sampleRate) noexcept;

/** Fits a pair to the table targets at 2, 5.66 and 16 kHz for a path of delaySeconds, in two rounds so that each
    section leaves what the other already takes. */
void designDamping (DampingPair& pair, double delaySeconds, float decaySeconds, float damping,
                    double sampleRate) noexcept;
} // namespace qel::fx::studio
