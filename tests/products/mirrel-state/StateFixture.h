#pragma once

#include "KestruneMirrelProcessor.h"
#include "plugins/kestrune-mirrel/state/StateMigration.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <span>
#include <vector>

namespace mirrel_state_test
{
using qel::mirrel::KestruneMirrelProcessor;

inline constexpr int block = 512;

/** A message thread (the processor runs a timer) and a home of the test's own, whose maker's folder the
    processors get. */
struct StateTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI messageThread;
    kestrune::test::TestHome home;
    juce::File maker = home.folder().getChildFile ("Kestrune");
};

inline void set (KestruneMirrelProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline float plain (KestruneMirrelProcessor& p, const char* id)
{
    return p.parameterState().getRawParameterValue (id)->load();
}

inline juce::MemoryBlock saved (KestruneMirrelProcessor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    return chunk;
}

inline void restore (KestruneMirrelProcessor& p, const juce::MemoryBlock& chunk)
{
    p.setStateInformation (chunk.getData(), int (chunk.getSize()));
}

/** A state chunk as the host keeps it, from an XML element or text, and back. */
inline juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (xml, chunk);
    return chunk;
}
inline juce::MemoryBlock chunkOf (const juce::String& xmlText)
{
    return chunkOf (*juce::parseXML (xmlText));
}
inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), int (chunk.getSize()));
}

/** Plays a mono signal through both inputs in blocks, each handed to `eachBlock`; the left output comes back. */
template <typename EachBlock>
std::vector<float> play (const std::vector<float>& input, EachBlock&& eachBlock)
{
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + block <= input.size(); start += block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data() + start, block);
        eachBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), block, out.begin() + std::ptrdiff_t (start));
    }
    return out;
}
inline std::vector<float> play (KestruneMirrelProcessor& p, const std::vector<float>& input)
{
    return play (input, [&p] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) { p.processBlock (b, m); });
}

/** Only the grains, without the dry signal or the effects' tails, so that the output is the loop itself; a loop of
    two beats, one second at the 120 BPM of a host that gives no tempo. A phrase is played and frozen, and the
    processor runs until its hand-over holds the whole loop. */
inline void freezeALoop (KestruneMirrelProcessor& p, double fs)
{
    set (p, "dry", 0.0f);
    set (p, "delon", 0.0f);
    set (p, "revon", 0.0f);
    set (p, "stretchlen", 3.0f); // "1/2"
    p.prepareToPlay (fs, block);
    play (p, kestrune::test::pluckedPhrase (fs, 2.0));
    set (p, "freeze", 1.0f);
    play (p, kestrune::test::noise (int (fs * 2.5), 0.5f, 5));
    ASSERT_EQ (p.grainEngine().freezeState(), qel::mirrel::FreezeState::looping);
    ASSERT_EQ (p.grainEngine().loopLength(), int (fs));
    ASSERT_TRUE (p.freezeHandover().snapshotValid);
}

inline double correlation (std::span<const float> a, std::span<const float> b)
{
    const double ab = std::inner_product (a.begin(), a.end(), b.begin(), 0.0);
    const double aa = std::inner_product (a.begin(), a.end(), a.begin(), 0.0);
    const double bb = std::inner_product (b.begin(), b.end(), b.begin(), 0.0);
    return ab / std::sqrt (aa * bb);
}

/** What sox says of an audio file, by one of soxi's options ("-s" samples, "-b" bits, "-c" channels, "-r" rate). */
inline juce::String soxi (const char* option, const juce::File& file)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray{"soxi", option, file.getFullPathName()}))
        return "soxi did not start";
    return process.readAllProcessOutput().trim();
}
} // namespace mirrel_state_test
