#pragma once

#include "shared/engines/parameters/ModuleFamilies.h"
#include "tests/support/BareProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kestrune::test
{
/** A parameter tree holding one module family as a product lays it out: every row, the compressor's seven for the
    Glitchen family, and every engine's band controls, under the given naming. */
class BoundLayout final : public BareProcessor
{
public:
    BoundLayout (const qel::fx::ParameterFamily& family, const qel::fx::ParameterNaming& layoutNaming)
        : naming (layoutNaming)
        , state (*this, nullptr, "PARAMETERS", makeLayout (family, layoutNaming))
    {
    }

    /** The module's own layout ("ring.freq") or the one it shares with the other modules ("gln.ring.freq"). */
    static qel::fx::ParameterNaming namingFor (const qel::fx::ParameterFamily& family, bool shared)
    {
        return shared ? family.sharedLayoutNaming() : qel::fx::ParameterNaming{};
    }

    /** Sets the parameter below the naming to value, as the host would. */
    void set (const std::string& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** Writes a raw value that no host could set (out of range, not a number), as a damaged state might hold. */
    void force (const std::string& id, float value)
    {
        auto* raw = state.getRawParameterValue (naming.identifierPrefix + id.c_str());
        if (raw == nullptr)
            throw std::runtime_error ("no parameter " + id);
        raw->store (value);
    }

    juce::RangedAudioParameter& parameter (const std::string& id)
    {
        auto* found = state.getParameter (naming.identifierPrefix + id.c_str());
        if (found == nullptr)
            throw std::runtime_error ("no parameter " + id);
        return *found;
    }

    const juce::String getName() const override { return "Bound layout"; }

    const qel::fx::ParameterNaming naming;
    juce::AudioProcessorValueTreeState state;

private:
    static qel::fx::ParameterLayout makeLayout (const qel::fx::ParameterFamily& family,
                                                const qel::fx::ParameterNaming& naming)
    {
        qel::fx::ParameterLayout layout;
        qel::fx::addParameters (layout, family.rows, naming);
        if (&family == &qel::fx::glitchenFamily)
            qel::fx::addCompressorFamily (layout, naming);
        qel::fx::addBandMixParameters (layout, family, naming);
        return layout;
    }
};

/** A stereo buffer with the same signal on both channels. */
inline juce::AudioBuffer<float> stereoOf (const std::vector<float>& x)
{
    juce::AudioBuffer<float> buffer (2, static_cast<int> (x.size()));
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, x.data(), static_cast<int> (x.size()));
    return buffer;
}

/** Runs a module over x (both channels) in blocks of blockSize as a processor does: push, then process. Returns
    both channels. */
template <typename Module, typename Push>
juce::AudioBuffer<float> render (Module& module, Push&& push, const std::vector<float>& x, int blockSize = 512)
{
    auto buffer = stereoOf (x);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, buffer, ch, start, n);
        push();
        module.process (block, 2, n);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, start, block, ch, 0, n);
    }
    return buffer;
}

inline std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel = 0, int start = 0)
{
    const auto* p = buffer.getReadPointer (channel);
    return {p + start, p + buffer.getNumSamples()};
}
} // namespace kestrune::test
