#pragma once

#include <cstdint>

namespace qel::mirrel
{
/** Everything needed to run one spawn decision again later: the engine's state at the spawn. */
struct GrainSpawn
{
    std::int64_t time = 0;         // engine sample counter (loop spawns: samples from the loop start)
    std::uint32_t randomState = 0; // generator state before the spawn's draws
    std::int32_t writeIndex = 0;
    std::int32_t onsetIndex = -1; // ring index of the latest onset, -1 if none
    std::int32_t sinceOnset = 0;  // samples since that onset
    bool onsetPending = false;
    bool synced = false;
    float inputLevel = 0.0f;    // slow input envelope
    double modPhase = 0.0;      // vibrato phase, 0..1
    double stretchOffset = 0.0; // samples
    double beat = 0.0;
};

/** The timing of one sub-block, filled by the processor. */
struct GrainTransport
{
    bool synced = false; // playing, and the host gives a position
    bool playing = false;
    double beat = 0.0; // at the sub-block start
    double grainsPerBeat = 1.0;
    double beatsPerSample = 0.0;
    bool tempoValid = false;
    double barStart = 0.0;
    double beatsPerBar = 4.0;
    double offsetBeats = -1.0;
    double stretchBeats = 4.0;
};

/** One grain as the editor draws it. */
struct GrainDisplayRecord
{
    float octaves = 0.0f;
    float pan = 0.0f;
    float gain = 0.0f;
    float seconds = 0.0f;
    float scatter = 0.0f;
    bool reversed = false;
};

enum class FreezeState : int
{
    idle = 0,
    armed = 1,
    looping = 2
};
} // namespace qel::mirrel
