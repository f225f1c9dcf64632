#pragma once

#include "plugins/kestrune-pasquin/processor/KestrunePasquinProcessor.h"
#include "tests/support/TestHome.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace pasquin_test
{
using namespace qel::pasquin;

/** A host transport that the test moves by hand. */
struct TestPlayHead final : juce::AudioPlayHead
{
    bool present = true; // false: the host gives no position at all
    double ppq = 0, bpm = 120;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        return info;
    }
};

struct Event
{
    long long sample = 0; // from the start of the first block
    int status = 0, data1 = 0, data2 = 0;

    [[nodiscard]] int kind() const { return status & 0xf0; }
    [[nodiscard]] int channel() const { return (status & 0x0f) + 1; }
    [[nodiscard]] bool isNoteOn() const { return kind() == 0x90 && data2 > 0; }
    [[nodiscard]] bool isNoteOff() const { return kind() == 0x80 || (kind() == 0x90 && data2 == 0); }
};

/** The notes a synthesiser would still hold after the events, as (channel, note). */
inline std::map<std::pair<int, int>, long long> soundingAfter (const std::vector<Event>& events)
{
    std::map<std::pair<int, int>, long long> held;
    for (const auto& e : events)
    {
        if (e.isNoteOn())
            held[{e.channel(), e.data1}] = e.sample;
        else if (e.isNoteOff())
            held.erase ({e.channel(), e.data1});
        else if (e.kind() == 0xB0 && e.data1 == 123)
            std::erase_if (held, [&] (const auto& entry) { return entry.first.first == e.channel(); });
    }
    return held;
}

inline std::vector<Event> noteOns (const std::vector<Event>& events)
{
    std::vector<Event> ons;
    for (const auto& e : events)
        if (e.isNoteOn())
            ons.push_back (e);
    return ons;
}

/** The edition's processor as its plug-in entry makes it (with its factory presets) in a home folder of its own,
   prepared at 48 kHz and driven block by block against the test transport. Everything played is kept in `played`. */
class ProcessorRig
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

    ProcessorRig();
    ~ProcessorRig();

    KestrunePasquinProcessor& processor() { return *pasquin; }

    /** One block; the transport moves on by it while playing. Answers the block's events. */
    std::vector<Event> block (int numSamples = blockSize, const std::vector<juce::MidiMessage>& input = {});
    std::vector<Event> bypassedBlock (int numSamples = blockSize);

    /** Blocks until the transport has moved on by this many samples. */
    std::vector<Event> run (long long numSamples);

    void set (const char* parameterId, float plainValue);
    [[nodiscard]] float value (const char* parameterId);

    TestPlayHead head;
    std::vector<Event> played;

private:
    std::vector<Event> collect (const juce::MidiBuffer& midi, int numSamples);

    juce::ScopedJuceInitialiser_GUI gui;
    kestrune::test::TestHome home;
    std::unique_ptr<KestrunePasquinProcessor> pasquin;
    long long samplesSoFar = 0;
};
inline ProcessorRig::ProcessorRig()
    : pasquin (static_cast<KestrunePasquinProcessor*> (createPluginFilter()))
{
    pasquin->setPlayHead (&head);
    pasquin->prepareToPlay (sampleRate, blockSize);
}

inline ProcessorRig::~ProcessorRig()
{
    pasquin.reset();
}

inline std::vector<Event> ProcessorRig::collect (const juce::MidiBuffer& midi, int numSamples)
{
    std::vector<Event> events;
    for (const auto m : midi)
        events.push_back ({samplesSoFar + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : 0,
                           m.numBytes > 2 ? m.data[2] : 0});
    played.insert (played.end(), events.begin(), events.end());
    samplesSoFar += numSamples;
    if (head.playing)
        head.ppq += numSamples * head.bpm / (sampleRate * 60.0);
    return events;
}

inline std::vector<Event> ProcessorRig::block (int numSamples, const std::vector<juce::MidiMessage>& input)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::MidiBuffer midi;
    for (const auto& message : input)
        midi.addEvent (message, static_cast<int> (message.getTimeStamp()));
    pasquin->processBlock (audio, midi);
    return collect (midi, numSamples);
}

inline std::vector<Event> ProcessorRig::bypassedBlock (int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::MidiBuffer midi;
    pasquin->processBlockBypassed (audio, midi);
    return collect (midi, numSamples);
}

inline std::vector<Event> ProcessorRig::run (long long numSamples)
{
    std::vector<Event> events;
    for (long long done = 0; done < numSamples; done += blockSize)
    {
        const auto more = block (static_cast<int> (std::min<long long> (blockSize, numSamples - done)));
        events.insert (events.end(), more.begin(), more.end());
    }
    return events;
}

inline void ProcessorRig::set (const char* parameterId, float plainValue)
{
    auto* parameter = pasquin->parameterState().getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float ProcessorRig::value (const char* parameterId)
{
    return pasquin->parameterState().getRawParameterValue (parameterId)->load();
}
} // namespace pasquin_test
