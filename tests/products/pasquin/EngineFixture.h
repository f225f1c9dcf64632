#pragma once

#include "plugins/kestrune-pasquin/playback/SequencerEngine.h"

#include <functional>
#include <map>
#include <vector>

namespace pasquin_test
{
using namespace qel::pasquin;

struct Event
{
    long long sample = 0; // from the start of the render
    int status = 0, data1 = 0, data2 = 0;

    [[nodiscard]] int kind() const { return status & 0xf0; }
    [[nodiscard]] int channel() const { return (status & 0x0f) + 1; }
    [[nodiscard]] bool isNoteOn() const { return kind() == 0x90; }
    [[nodiscard]] bool isNoteOff() const { return kind() == 0x80; }
};

/** Renders one span into a fresh buffer and answers its events at absolute sample positions. */
inline std::vector<Event> renderSpan (SequencerEngine& engine, const PlaySpan& span, int numSamples,
                                      const PlaySettings& settings, long long firstSample)
{
    juce::MidiBuffer buffer;
    engine.renderLiveRange (span, numSamples, settings, EventSink::into (buffer, 0));
    std::vector<Event> events;
    for (const auto m : buffer)
    {
        const auto* d = m.data;
        events.push_back ({firstSample + m.samplePosition, d[0], d[1], d[2]});
    }
    return events;
}

/** A transport playing from quarter note 0 at a steady tempo, cut into blocks. positionShift, when given, tells
    how far the host's reported position of a block differs from the steady one. */
inline std::vector<Event> renderTransport (SequencerEngine& engine, const PlaySettings& settings, double bpm,
                                           double sampleRate, long long totalSamples, int blockSize,
                                           const std::function<double (double steadyPpq)>& positionShift = {})
{
    std::vector<Event> events;
    const double ppqPerSample = bpm / (sampleRate * 60.0);
    for (long long start = 0; start < totalSamples; start += blockSize)
    {
        const int n = static_cast<int> (std::min<long long> (blockSize, totalSamples - start));
        double ppq = static_cast<double> (start) * ppqPerSample;
        if (positionShift)
            ppq += positionShift (ppq);
        const auto block = renderSpan (engine, {true, ppq, bpm}, n, settings, start);
        events.insert (events.end(), block.begin(), block.end());
    }
    return events;
}

inline std::vector<Event> only (const std::vector<Event>& events, const std::function<bool (const Event&)>& keep)
{
    std::vector<Event> kept;
    for (const auto& e : events)
        if (keep (e))
            kept.push_back (e);
    return kept;
}

/** What a synthesiser would hold after the events: the notes still sounding, by channel and note. */
inline std::map<std::pair<int, int>, int> soundingAfter (const std::vector<Event>& events)
{
    std::map<std::pair<int, int>, int> held;
    for (const auto& e : events)
    {
        if (e.isNoteOn() && e.data2 > 0)
            held[{e.channel(), e.data1}] = 1;
        else if (e.isNoteOff() || (e.kind() == 0xB0 && e.data1 == 123))
        {
            if (e.isNoteOff())
                held.erase ({e.channel(), e.data1});
            else
                std::erase_if (held, [&] (const auto& h) { return h.first.first == e.channel(); });
        }
    }
    return held;
}

/** A song whose pattern 0 plays the given steps (degree 0, lane lengths 16) and nothing else. */
inline Song songWithNotes (std::initializer_list<int> steps)
{
    Song song = defaultSong();
    song.patterns[0].on.fill (false);
    for (int s : steps)
        song.patterns[0].on[static_cast<std::size_t> (s)] = true;
    return song;
}
} // namespace pasquin_test
