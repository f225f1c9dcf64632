#pragma once

#include <span>
#include <vector>

namespace kestrune::test
{
/** What a listener would measure: levels, spectra and decay times. */
double rms (std::span<const float> x);
double peak (std::span<const float> x);
double toDb (double gain);
bool allFinite (std::span<const float> x);

/** Magnitude of one frequency component, as the amplitude of a sine at that frequency (Goertzel, Hann window). */
double amplitudeAt (std::span<const float> x, double frequencyHz, double sampleRate);

/** Gain in dB at a frequency of a system, from its impulse response (direct DFT at that frequency). */
double responseDbAt (std::span<const float> impulseResponse, double frequencyHz, double sampleRate);

/** Index of the first sample whose magnitude exceeds the threshold, or -1. */
int firstAbove (std::span<const float> x, float threshold);

/** Frequency of the strongest component between lowHz and highHz (zero-padded FFT with parabolic peak). */
double dominantFrequency (std::span<const float> x, double sampleRate, double lowHz = 20, double highHz = 20000);

/** RT60 in seconds from an impulse response: Schroeder backward integration, line fitted from -5 to -25 dB. */
double decayTimeRt60 (std::span<const float> impulseResponse, double sampleRate);
} // namespace kestrune::test
