#pragma once

#include <atomic>

namespace qel::talvik
{
/** What the editor shows of the modulation unit's motion, copied once per block by the audio thread and read by
    the editor's timer. */
struct ModulationReadout
{
    std::atomic<float> modL{0.0f}, modR{0.0f}; // the Filter engine's modulation of each side
    std::atomic<float> semitones{0.0f};        // the Pitch engine's current shift
    std::atomic<float> phase{0.0f};            // the Pitch wave's phase, 0..1
};
} // namespace qel::talvik
