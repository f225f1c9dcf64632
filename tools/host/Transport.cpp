/*
 * Keeps one count of samples and derives seconds, quarter notes and bars from it on request, so no
 * rounding error builds up from block to block. prepare sets the rate and rewinds; advance moves
 * the count only while playing.
 */
#include "Transport.h"

#include <cmath>

namespace kestrune::host
{
Transport::Transport (double tempoBpm, bool playing) noexcept
    : bpm (tempoBpm)
    , isPlaying (playing)
{
}

void Transport::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    reset();
}

void Transport::reset() noexcept
{
    samplePosition = 0;
}

void Transport::advance (int numSamples) noexcept
{
    if (isPlaying)
        samplePosition += numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    constexpr double secondsPerMinute = 60;
    // At 48000 Hz and 120 bpm, sample 240000 is 5 s or 10 quarter notes; with 4 to a bar, that is
    // 2 whole bars, the last one starting at 8.
    const auto seconds = static_cast<double> (samplePosition) / rate;
    const auto quarterNotes = seconds * bpm / secondsPerMinute;
    const auto quarterNotesPerBar = beatsPerBar * 4.0 / beatUnit;
    const auto bars = std::floor (quarterNotes / quarterNotesPerBar);

    PositionInfo position;
    position.setBpm (bpm);
    position.setTimeSignature (TimeSignature{beatsPerBar, beatUnit});
    position.setTimeInSamples (samplePosition);
    position.setTimeInSeconds (seconds);
    position.setPpqPosition (quarterNotes);
    position.setPpqPositionOfLastBarStart (bars * quarterNotesPerBar);
    position.setBarCount (static_cast<juce::int64> (bars));
    position.setIsPlaying (isPlaying);
    position.setIsRecording (false);
    position.setIsLooping (false);
    return position;
}
} // namespace kestrune::host
