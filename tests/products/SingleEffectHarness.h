#pragma once

#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <set>
#include <vector>

namespace kestrune::test
{
/** Drives a single-effect processor as a host would: sets plain parameter values, prepares it and runs stereo
    blocks through it. Each instance lives in a home folder of its own, so no preset file of the machine is seen. */
template <typename Processor>
struct SingleEffect
{
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    TestHome home;
    std::unique_ptr<Processor> processor = std::make_unique<Processor>();

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        auto* found = processor->parameterState().getParameter (id);
        if (found == nullptr)
            ADD_FAILURE() << "no parameter " << id;
        return *found;
    }

    void set (const juce::String& id, float plainValue) const
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    [[nodiscard]] float value (const juce::String& id) const
    {
        return processor->parameterState().getRawParameterValue (id)->load();
    }

    void prepare (double rate = sampleRate, int block = blockSize) const { processor->prepareToPlay (rate, block); }

    /** Runs both channels through the processor in blocks; bypassed blocks go to processBlockBypassed. */
    void run (std::vector<float>& left, std::vector<float>& right, bool bypassed = false, int block = blockSize) const
    {
        juce::MidiBuffer midi;
        for (size_t start = 0; start < left.size(); start += size_t (block))
        {
            const int n = int (std::min (left.size() - start, size_t (block)));
            float* channels[] = {left.data() + start, right.data() + start};
            juce::AudioBuffer<float> buffer (channels, 2, n);
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
        }
    }

    /** The processor's stereo output for a mono signal fed to both inputs. */
    [[nodiscard]] std::pair<std::vector<float>, std::vector<float>> render (const std::vector<float>& input) const
    {
        auto left = input, right = input;
        run (left, right);
        return {left, right};
    }

    /** Plays a signal through both channels and lets the output go. */
    void feed (const std::vector<float>& input) const
    {
        auto left = input, right = input;
        run (left, right);
    }

    [[nodiscard]] juce::MemoryBlock state() const
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    [[nodiscard]] std::vector<juce::String> parameterIds() const
    {
        std::vector<juce::String> ids;
        for (auto* p : processor->getParameters())
            ids.push_back (dynamic_cast<juce::RangedAudioParameter&> (*p).getParameterID());
        return ids;
    }
};

/** A play head that reports only a tempo, with the transport stopped. */
struct TempoOnlyPlayHead final : juce::AudioPlayHead
{
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (false);
        return info;
    }
};
} // namespace kestrune::test

namespace kestrune::test
{
/** Every factory preset of the product names each of its parameters once, and loading it leaves every engine's
    band controls neutral: the mixes at 1, the crossovers at 250 Hz and 2500 Hz. */
template <typename Processor>
void expectCompleteNeutralPresets (const SingleEffect<Processor>& effect, int expectedCount)
{
    auto& store = effect.processor->presetStore();
    const auto& names = store.factoryPresetNames();
    ASSERT_EQ (names.size(), expectedCount);

    const auto ids = effect.parameterIds();
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        const auto xml = store.readFactoryPreset (name);
        ASSERT_NE (xml, nullptr);
        std::set<juce::String> stored;
        for (auto* row : xml->getChildWithTagNameIterator ("PARAM"))
            EXPECT_TRUE (stored.insert (row->getStringAttribute ("id")).second)
                << "twice: " << row->getStringAttribute ("id");
        EXPECT_EQ (stored, std::set<juce::String> (ids.begin(), ids.end()));

        ASSERT_TRUE (store.load (qel::plugin::PresetKind::factory, name));
        EXPECT_EQ (effect.value ("on"), 1.0f);
        for (const auto& id : ids)
        {
            if (id.contains (".band."))
            {
                EXPECT_EQ (effect.value (id), 1.0f) << id;
            }
            else if (id.endsWith ("split.lo"))
            {
                EXPECT_NEAR (effect.value (id), 250.0f, 0.01f) << id;
            }
            else if (id.endsWith ("split.hi"))
            {
                EXPECT_NEAR (effect.value (id), 2500.0f, 0.1f) << id;
            }
        }
    }
}

/** Every engine, at low and high rates, with blocks of one sample, an odd size, the prepared size and beyond it:
    the output stays finite and bounded, and no block allocates. An empty block and a buffer without channels are
    returned at once. */
template <typename Processor>
void expectFiniteBlocksWithoutAllocation (int engineCount)
{
    constexpr int preparedBlock = 256;
    for (const double rate : {8000.0, 44100.0, 192000.0})
        for (int engine = 0; engine < engineCount; ++engine)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, engine " + juce::String (engine));
            SingleEffect<Processor> effect;
            effect.set ("engine", float (engine));
            effect.set ("mix", 100.0f);
            effect.prepare (rate, preparedBlock);

            juce::MidiBuffer midi;
            juce::AudioBuffer<float> empty (2, 0), noChannels (0, 16);
            EXPECT_NO_ALLOCATION (effect.processor->processBlock (empty, midi));
            EXPECT_NO_ALLOCATION (effect.processor->processBlock (noChannels, midi));

            const auto input = pluckedPhrase (rate, 0.25);
            size_t position = 0;
            for (const int block : {1, 37, preparedBlock, 3 * preparedBlock + 5})
            {
                juce::AudioBuffer<float> buffer (2, block);
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (channel, i, input[(position + size_t (i)) % input.size()]);
                position += size_t (block);
                EXPECT_NO_ALLOCATION (effect.processor->processBlock (buffer, midi));
                for (int channel = 0; channel < 2; ++channel)
                {
                    const std::span<const float> out (buffer.getReadPointer (channel), size_t (block));
                    EXPECT_TRUE (allFinite (out));
                    EXPECT_LT (peak (out), 8.0);
                }
            }
        }
}

/** The chunk a host would hold for this state document. */
inline juce::MemoryBlock stateChunk (const juce::XmlElement& root)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}
} // namespace kestrune::test
