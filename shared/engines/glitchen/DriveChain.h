#pragma once

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/glitchen/CrasherEngine.h"
#include "shared/engines/glitchen/DriveEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <vector>

namespace qel::fx
{
/** The Drive engine of the distortion unit: the saturator, a rate-reduced copy mixed back in, a mid peak filter and a
    tone tilt, run in place. */
class DriveChain
{
public:
    DriveChain();
    // A copy would share the mid filters' coefficients with its original.
    DriveChain (const DriveChain&) = delete;
    DriveChain& operator= (const DriveChain&) = delete;
    DriveChain (DriveChain&&) = default;
    DriveChain& operator= (DriveChain&&) = default;

    /** Allocates the driveScratch copy for blocks of up to maximumBlockSize samples. */
    void prepare (double driveSampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** The four knobs, each as the knob value times 0.01: drive 0..1, mids -1..1, bit reduction 0..1, tone -1..1. */
    void setKnobs (float drive, float mids, float bit, float tone) noexcept;

    /** In place on both channels; longer blocks than prepared are taken in pieces. */
    void process (float* left, float* right, int numSamples) noexcept;

private:
    void processPiece (float* left, float* right, int numSamples) noexcept;
    void designRateReduction (float bitKnob) noexcept;
    void designMidFilter (float midsKnob) noexcept;

    DriveEngine drive;
    CrasherEngine driveCrusher;
    std::vector<float> driveScratch; // two channels, one after the other
    int driveScratchLength = 0;
    double driveSampleRate = 44100.0;

    juce::dsp::IIR::Coefficients<float>::Ptr midCoefficients; // shared by both filters
    std::array<juce::dsp::IIR::Filter<float>, 2> midFilters;

    // The knob values that the rate reduction and the mid filter were last designed for; not a number until the
    // first design after a prepare.
    float designedBit = std::numeric_limits<float>::quiet_NaN();
    float designedMids = std::numeric_limits<float>::quiet_NaN();

    bool toneActive = false;
    float toneCoefficient = 0.0f;
    float toneLowGain = 1.21f, toneHighGain = 1.21f;
    std::array<OnePole, 2> toneState;
};
} // namespace qel::fx
