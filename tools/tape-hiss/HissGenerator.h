#pragma once

#include <cstdint>
#include <vector>

namespace qel::tape_hiss
{
/** The recording's format: stereo, 24-bit PCM at 44.1 kHz, 750529 frames (about 17 s). */
inline constexpr int sampleRate = 44100;
inline constexpr int numChannels = 2;
inline constexpr int numFrames = 750529;
inline constexpr int bitsPerSample = 24;

/** Synthesises the tape hiss, deterministically, as two channels of samples in -1..1. */
std::vector<std::vector<float>> generateHiss();

/** The hiss as a RIFF/WAVE file: a 28-byte JUNK chunk, the 16-byte PCM format chunk and the data chunk. */
std::vector<std::uint8_t> encodeWav (const std::vector<std::vector<float>>& channels);
} // namespace qel::tape_hiss
