#include "shared/engines/eq/EqBand.h"

#include "shared/engines/dsp/SilentBlock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double minimumHz = 10.0;
    constexpr double maximumShareOfRate = 0.45;
    constexpr double minimumQ = 0.1, maximumQ = 18.0;
    constexpr double maximumCutQ = 6.0;
    constexpr double silentGainDb = 0.01;

    // Below these distances a moving setting lands on its target.
    constexpr double logFrequencySettle = 0.0001, gainSettleDb = 0.001, logQSettle = 0.0001;

    // An 8th-order Butterworth response as four sections: Q = 1 / (2 cos((2k - 1) pi / 16)), k = 1..4. The fourth,
    // the most resonant, takes the band's own Q relative to Butterworth's 1/sqrt(2).
    constexpr std::array<double, 3> butterworth8FixedQ{0.50979558, 0.60134489, 0.89997622};
    constexpr double butterworth8LastQ = 2.56291545;
    constexpr double butterworthQ = 0.70710678;

    [[nodiscard]] bool isCutOrNotch (int type) noexcept
    {
        return type == EqBand::lowCut48 || type == EqBand::lowCut12 || type == EqBand::notch ||
               type == EqBand::highCut12 || type == EqBand::highCut48;
    }

    [[nodiscard]] bool isCut (int type) noexcept
    {
        return type == EqBand::lowCut48 || type == EqBand::lowCut12 || type == EqBand::highCut12 ||
               type == EqBand::highCut48;
    }

    [[nodiscard]] bool isKnownType (int type) noexcept
    {
        return type >= EqBand::lowCut48 && type <= EqBand::highCut48;
    }
} // namespace

bool EqBand::isActive() const noexcept
{
    if (! on || ! isKnownType (type))
        return false;
    return isCutOrNotch (type) || std::abs (targetGain()) > silentGainDb;
}

// A setting that is not a number leaves its smoothed value where it is. The logarithms are worked out again only
// when the setting changes.
double EqBand::targetLogFrequency (double sampleRate) noexcept
{
    if (! std::isfinite (frequency))
        return logFrequency;
    if (frequency != frequencyLog.setting)
    {
        const double hz = std::max (std::min (double (frequency), maximumShareOfRate * sampleRate), minimumHz);
        frequencyLog = {frequency, std::log (hz)};
    }
    return frequencyLog.value;
}

double EqBand::targetGain() const noexcept
{
    return std::isfinite (gain) ? static_cast<double> (gain) : currentGain;
}

double EqBand::targetLogQ() noexcept
{
    if (! std::isfinite (q))
        return logQ;
    if (q != qLog.setting)
        qLog = {q, std::log (std::clamp (double (q), minimumQ, maximumQ))};
    return qLog.value;
}

void EqBand::takeTargets (double sampleRate) noexcept
{
    logFrequency = targetLogFrequency (sampleRate);
    currentGain = targetGain();
    logQ = targetLogQ();
}

void EqBand::clearState() noexcept
{
    for (auto& section : filterState)
        section.reset();
}

void EqBand::jumpToRequest (double sampleRate) noexcept
{
    frequencyLog = {}; // its clamp depends on the sample rate
    activeType = type;
    takeTargets (sampleRate);
    wet = wetTarget = isActive() ? 1.0f : 0.0f;
    clearState();
    updateCoefficients (sampleRate);
}

bool EqBand::updateTargets (int numSamples, double sampleRate, double smoothing, float wetStep) noexcept
{
    if (wet <= 0.0f)
    {
        // Silent: the band takes its requested type at once, and when it starts to sound again it starts from
        // cleared filters designed for its settings, not from those it had when it fell silent.
        activeType = type;
        if (! isActive())
            return false;
        takeTargets (sampleRate);
        clearState();
        wet = wetTarget = 0.0f;
        updateCoefficients (sampleRate);
    }

    // Switched off, gone flat or given a new type: fade out; the new type is taken once silent.
    const float step = static_cast<float> (numSamples) * wetStep;
    wetTarget = (isActive() && type == activeType) ? std::min (wet + step, 1.0f) : std::max (wet - step, 0.0f);

    const double toFrequency = targetLogFrequency (sampleRate), toGain = targetGain(), toQ = targetLogQ();
    const double dFrequency = toFrequency - logFrequency, dGain = toGain - currentGain, dQ = toQ - logQ;

    if (std::abs (dFrequency) > logFrequencySettle || std::abs (dGain) > gainSettleDb || std::abs (dQ) > logQSettle)
    {
        logFrequency += smoothing * dFrequency;
        currentGain += smoothing * dGain;
        logQ += smoothing * dQ;
    }
    else if (dFrequency == 0.0 && dGain == 0.0 && dQ == 0.0)
    {
        return true;
    }
    else
    {
        logFrequency = toFrequency;
        currentGain = toGain;
        logQ = toQ;
    }

    updateCoefficients (sampleRate);
    return true;
}

bool EqBand::isAtRest (double sampleRate) noexcept
{
    if (wet <= 0.0f)
        return ! isActive();
    return wet >= 1.0f && wetTarget >= 1.0f && isActive() && type == activeType &&
           targetLogFrequency (sampleRate) == logFrequency && targetGain() == currentGain && targetLogQ() == logQ;
}

void EqBand::updateCoefficients (double sampleRate) noexcept
{
    const double hz = std::exp (logFrequency);
    const double bandQ = isCut (activeType) ? std::min (std::exp (logQ), maximumCutQ) : std::exp (logQ);
    const double w0 = 2.0 * std::numbers::pi * hz / sampleRate;
    const double sinW0 = std::sin (w0);
    const double alpha = sinW0 / (2.0 * bandQ);
    const double amplitude = std::pow (10.0, currentGain / 40.0);

    const auto butterworth8 = [&] (auto design)
    {
        for (std::size_t i = 0; i < butterworth8FixedQ.size(); ++i)
            sections[i] = design (w0, sinW0 / (2.0 * butterworth8FixedQ[i]));
        sections[3] = design (w0, sinW0 / (2.0 * butterworth8LastQ * bandQ / butterworthQ));
        sectionCount = 4;
    };

    sectionCount = 1;
    switch (activeType)
    {
    case lowCut48:
        butterworth8 (rbj::precise::highPass);
        break;
    case lowCut12:
        sections[0] = rbj::precise::highPass (w0, alpha);
        break;
    case lowShelf:
        sections[0] = rbj::precise::lowShelf (w0, alpha, amplitude);
        break;
    case notch:
        sections[0] = rbj::precise::notch (w0, alpha);
        break;
    case highShelf:
        sections[0] = rbj::precise::highShelf (w0, alpha, amplitude);
        break;
    case highCut12:
        sections[0] = rbj::precise::lowPass (w0, alpha);
        break;
    case highCut48:
        butterworth8 (rbj::precise::lowPass);
        break;
    case bell:
    default:
        sections[0] = rbj::precise::peak (w0, alpha, amplitude);
        break;
    }
}

bool EqBand::holdsNothing() const noexcept
{
    for (int s = 0; s < sectionCount; ++s)
    {
        const auto& state = filterState[static_cast<std::size_t> (s)];
        for (std::size_t c = 0; c < maxChannels; ++c)
            if (state.z1[c] != 0.0 || state.z2[c] != 0.0)
                return false;
    }
    return true;
}

void EqBand::process (float* left, float* right, int numSamples, float wetStep) noexcept
{
    // Sections that hold nothing, fed +0 silence, give +0 (every design here has b0 > 0, and the blend of +0 with
    // +0 is +0), and their states settle within two samples on the zeros that the coefficients' signs leave. So
    // two samples take the band to where the whole block would, and the rest of the block stays as it is.
    if (holdsNothing() && isSilentBlock (left, numSamples) && isSilentBlock (right, numSamples))
        numSamples = std::min (numSamples, 2);

    const bool stereo = right != nullptr, fullyWet = wet >= 1.0f && wetTarget >= 1.0f;
    if (sectionCount == 1)
    {
        if (stereo)
            fullyWet ? run<2, 1, false> (left, right, numSamples, wetStep)
                     : run<2, 1, true> (left, right, numSamples, wetStep);
        else
            fullyWet ? run<1, 1, false> (left, right, numSamples, wetStep)
                     : run<1, 1, true> (left, right, numSamples, wetStep);
    }
    else
    {
        if (stereo)
            fullyWet ? run<2, 4, false> (left, right, numSamples, wetStep)
                     : run<2, 4, true> (left, right, numSamples, wetStep);
        else
            fullyWet ? run<1, 4, false> (left, right, numSamples, wetStep)
                     : run<1, 4, true> (left, right, numSamples, wetStep);
    }

    wet = wetTarget;

    // A state that is no longer finite would silence the band for good: start it afresh instead.
    for (int s = 0; s < sectionCount; ++s)
        if (! filterState[static_cast<std::size_t> (s)].isFinite())
        {
            clearState();
            break;
        }
}

// The states stay in locals for the segment, and the two channels run side by side so that their recursions overlap.
// A band that is fully wet outputs its filtered signal as it is.
template <int numChannels, int numSections, bool blend>
void EqBand::run (float* left, float* right, int numSamples, float wetStep) noexcept
{
    // Only the sections in use are taken into locals.
    std::array<PreciseBiquadLanes<maxChannels>, numSections> lanes;
    std::array<PreciseBiquadCoefficients, numSections> coefficients;
    std::copy_n (filterState.begin(), numSections, lanes.begin());
    std::copy_n (sections.begin(), numSections, coefficients.begin());
    const float from = wet, to = wetTarget;
    float m = from;

    for (int i = 0; i < numSamples; ++i)
    {
        std::array<double, maxChannels> x{left[i], 0.0};
        if constexpr (numChannels > 1)
            x[1] = right[i];

        auto y = x;
        for (std::size_t s = 0; s < numSections; ++s)
            lanes[s].process (y, coefficients[s]);

        if constexpr (blend)
        {
            if (from < to)
                m = std::min (m + wetStep, to);
            else if (from > to)
                m = std::max (m - wetStep, to);
            for (std::size_t c = 0; c < maxChannels; ++c)
                y[c] = x[c] + (y[c] - x[c]) * m;
        }

        left[i] = static_cast<float> (y[0]);
        if constexpr (numChannels > 1)
            right[i] = static_cast<float> (y[1]);
    }

    std::copy (lanes.begin(), lanes.end(), filterState.begin());
}
} // namespace qel::fx
