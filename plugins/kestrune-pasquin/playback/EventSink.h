#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace qel::pasquin
{
/** Where the engine's three-byte MIDI messages go, with sample offsets relative to the rendered span. Live it is the
    block's output buffer at the span's offset within the block (the caller reserves the buffer, so adding does not
    allocate); the MIDI export hands in a sink of its own. */
class EventSink
{
public:
    using Deliver = void (*) (void* target, const std::uint8_t* message, int sampleOffset) noexcept;

    EventSink (void* targetToUse, Deliver deliverToUse, int spanOffsetToUse = 0) noexcept
        : target (targetToUse)
        , deliver (deliverToUse)
        , spanOffset (spanOffsetToUse)
    {
    }

    /** Adds to a MIDI buffer, at the span's offset within the block plus the engine's offset. */
    static EventSink into (juce::MidiBuffer& buffer, int spanOffsetInBlock) noexcept
    {
        return {&buffer,
                [] (void* b, const std::uint8_t* m, int offset) noexcept
                { static_cast<juce::MidiBuffer*> (b)->addEvent (m, 3, offset); },
                spanOffsetInBlock};
    }

    void send (int status, int data1, int data2, int sampleOffset) const noexcept
    {
        const std::uint8_t message[3]{static_cast<std::uint8_t> (status), static_cast<std::uint8_t> (data1 & 0x7f),
                                      static_cast<std::uint8_t> (data2 & 0x7f)};
        deliver (target, message, spanOffset + sampleOffset);
    }

private:
    void* target;
    Deliver deliver;
    int spanOffset;
};
} // namespace qel::pasquin
