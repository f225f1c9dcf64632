#pragma once

#include "shared/engines/module/MultiEngineModule.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace kestrune::test
{
/** One engine of a ProbeModule: out = constant + gain × (input delayed by latency samples), or, when accumulating,
    the running sum of its input, which stands for an engine with a long tail. */
struct ProbeEngine
{
    std::array<float, 2> constant{0.0f, 0.0f}; // per output channel
    float gain = 0.0f;
    int latency = 0;
    bool accumulate = false;
    bool usesDryWetMix = true;
};

/** A module whose engines are simple enough that the base's gains, fades and delays can be read off its output. */
class ProbeModule final : public qel::fx::MultiEngineModule
{
public:
    explicit ProbeModule (std::vector<ProbeEngine> engineList, bool runInactiveEngines = true)
        : engines (std::move (engineList))
        , runInactive (runInactiveEngines)
        , resets (engines.size(), 0)
        , runs (engines.size(), 0)
        , state (engines.size())
    {
    }

    /** Overrides the dry law, to show that the base asks the module for it. */
    std::function<float (int, float)> customDryGain;

    std::vector<ProbeEngine> engines;
    bool runInactive;
    std::vector<int> resets, runs; // calls of resetEngine and processEngine per engine
    double preparedRate = 0.0;

    int numEngines() const noexcept override { return (int)engines.size(); }
    bool processInactiveEngines() const noexcept override { return runInactive; }
    bool usesDryWetMix (int engine) const noexcept override { return engines[(size_t)engine].usesDryWetMix; }
    int latencySamples (int engine) const noexcept override { return engines[(size_t)engine].latency; }

    float dryGain (int engine, float mixAmount) const noexcept override
    {
        return customDryGain ? customDryGain (engine, mixAmount) : MultiEngineModule::dryGain (engine, mixAmount);
    }

protected:
    struct EngineState
    {
        std::array<std::vector<float>, 2> ring;
        int position = 0;
        std::array<float, 2> sum{};
    };

    void prepareEngines (double sampleRate, int) override
    {
        preparedRate = sampleRate;
        for (size_t j = 0; j < engines.size(); ++j)
            for (auto& ring : state[j].ring)
                ring.assign ((size_t)engines[j].latency + 1, 0.0f);
    }

    void processEngine (int engine, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                        int numChannels, int numSamples) noexcept override
    {
        const auto& probe = engines[(size_t)engine];
        auto& s = state[(size_t)engine];
        ++runs[(size_t)engine];
        const auto ringLength = (int)s.ring[0].size();

        for (int i = 0; i < numSamples; ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto x = input.getSample (numChannels > 1 ? channel : 0, i);
                auto& ring = s.ring[(size_t)channel];
                ring[(size_t)s.position] = x;
                const auto delayed = ring[(size_t)((s.position + 1) % ringLength)];
                s.sum[(size_t)channel] += x;
                output.setSample (channel, i,
                                  probe.accumulate ? s.sum[(size_t)channel]
                                                   : probe.constant[(size_t)channel] + probe.gain * delayed);
            }
            s.position = (s.position + 1) % ringLength;
        }
    }

    void resetEngine (int engine) noexcept override
    {
        ++resets[(size_t)engine];
        auto& s = state[(size_t)engine];
        for (auto& ring : s.ring)
            std::fill (ring.begin(), ring.end(), 0.0f);
        s.position = 0;
        s.sum = {};
    }

private:
    std::vector<EngineState> state;
};

/** Runs two channels through a module in blocks of blockSize; returns the processed channels. */
inline std::array<std::vector<float>, 2> runModule (qel::fx::MultiEngineModule& module, std::vector<float> left,
                                                    std::vector<float> right, int blockSize, int numChannels = 2)
{
    const auto total = (int)left.size();
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);
        block.copyFrom (0, 0, left.data() + start, n);
        block.copyFrom (1, 0, right.data() + start, n);
        module.process (block, numChannels, n);
        std::copy_n (block.getReadPointer (0), n, left.begin() + start);
        std::copy_n (block.getReadPointer (1), n, right.begin() + start);
    }
    return {std::move (left), std::move (right)};
}
} // namespace kestrune::test
