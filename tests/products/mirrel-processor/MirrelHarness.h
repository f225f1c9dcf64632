#pragma once

#include "KestruneMirrelProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mirrel_test
{
using qel::mirrel::KestruneMirrelProcessor;

/** A host whose tempo, position and transport a test sets; an absent field is not reported. */
struct TestPlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;
    std::optional<double> beat;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (beat)
            info.setPpqPosition (*beat);
        info.setIsPlaying (playing);
        return info;
    }
};

/** Every test of the processor runs with a message thread: parameter reports on it count as the editor's. */
class ProcessorTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI messageThread;
};

using Settings = std::vector<std::pair<const char*, float>>;

inline void set (KestruneMirrelProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameterState().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The dry signal alone: no grains, no delay, no reverb, the EQ off. */
inline const Settings dryOnly{{"grains", 0.0f}, {"delon", 0.0f}, {"revon", 0.0f}, {"eq.on", 0.0f}};

/** A processor with the settings applied, prepared at fs for blocks of blockSize on the given buses. */
inline std::unique_ptr<KestruneMirrelProcessor> makeProcessor (std::initializer_list<Settings> settings,
                                                               double fs = 48000.0, int blockSize = 256, int inputs = 2,
                                                               int outputs = 2)
{
    auto p = std::make_unique<KestruneMirrelProcessor> (juce::File{});
    const auto bus = [] (int channels)
    { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (bus (inputs));
    layout.outputBuses.add (bus (outputs));
    p->setBusesLayout (layout);
    for (const auto& group : settings)
        for (const auto& [id, value] : group)
            set (*p, id, value);
    p->prepareToPlay (fs, blockSize);
    return p;
}

/** Output channels of a render. */
struct Rendered
{
    std::vector<float> left, right;
};

/** Runs one input into every input channel, in blocks; each block may be changed before it is processed. */
template <typename BeforeBlock>
Rendered render (KestruneMirrelProcessor& p, const std::vector<float>& in, int blockSize, BeforeBlock&& beforeBlock,
                 bool bypassed = false)
{
    Rendered out{std::vector<float> (in.size()), std::vector<float> (in.size())};
    const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < in.size(); start += size_t (blockSize))
    {
        const int n = int (std::min (size_t (blockSize), in.size() - start));
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        for (int c = 0; c < p.getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, in.data() + start, n);
        beforeBlock (buffer, start);
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, out.left.begin() + long (start));
        const int right = p.getTotalNumOutputChannels() > 1 ? 1 : 0;
        std::copy_n (buffer.getReadPointer (right), n, out.right.begin() + long (start));
    }
    return out;
}

inline Rendered render (KestruneMirrelProcessor& p, const std::vector<float>& in, int blockSize = 256,
                        bool bypassed = false)
{
    return render (
        p, in, blockSize, [] (juce::AudioBuffer<float>&, size_t) {}, bypassed);
}
} // namespace mirrel_test
