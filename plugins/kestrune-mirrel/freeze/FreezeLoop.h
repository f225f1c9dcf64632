#pragma once

#include "plugins/kestrune-mirrel/grains/GrainTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qel::mirrel
{
/** A frozen loop: its spawn decisions with the ring, envelope and pitch classes they read, and its stored form as a
    child element of the plug-in state. */
struct FreezeLoop
{
    double sampleRate = 0.0;
    std::int32_t bufferSize = 0;
    std::int32_t length = 0;
    std::vector<GrainSpawn> spawns; // times from the loop start, ascending
    std::vector<float> buffer;
    std::vector<float> envelope;
    std::vector<std::int8_t> classes;

    static constexpr int maximumSpawns = 4096;
    static constexpr double lowestRate = 8000.0, highestRate = 400000.0;

    [[nodiscard]] static std::unique_ptr<juce::XmlElement> writeToState (const FreezeLoop& loop, double anchorBeat);
    [[nodiscard]] static bool readFromState (const juce::XmlElement& element, FreezeLoop& out, double& anchorBeat);

    struct Restored;
    /** Reads and removes the first "FreezeLoop" child of a state, resampled to the current rate. */
    [[nodiscard]] static Restored restore (juce::XmlElement& stateXml, double currentSampleRate);
};

struct FreezeLoop::Restored
{
    FreezeLoop loop;
    double anchorBeat = -1.0;
    bool ok = false;
};
} // namespace qel::mirrel
