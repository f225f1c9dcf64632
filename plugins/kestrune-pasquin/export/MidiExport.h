#pragma once

#include "plugins/kestrune-pasquin/playback/PlaySettings.h"
#include "plugins/kestrune-pasquin/song/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace qel::pasquin
{
/** Standard MIDI Files of what the sequencer plays: one track with a name, the tempo, 4/4, the rendered notes and
    controller values and the end of track, at 960 ticks per quarter note. */
inline constexpr int ticksPerQuarterNote = 960;

/** Renders the lifted song from position 0 over the given bars, with a fresh engine and the settings as given (the
    caller sets Run and the key transposition), into events time-stamped in ticks. A note still sounding at the end
    is ended there. */
[[nodiscard]] juce::MidiMessageSequence renderClip (const Song& song, const PlaySettings& settings, int bars,
                                                    std::uint32_t seed);

/** The clip's name: the preset's (or "Pasquin"), then " - pattern N" or " - patterns 1-N" for a chain. */
[[nodiscard]] juce::String clipName (const juce::String& presetName, int chainCount, int patternIndex);

/** The whole file: name, tempo (bpm clamped to 20..400), time signature, the clip and the end of track. */
[[nodiscard]] juce::MidiFile buildMidiFile (const juce::MidiMessageSequence& clip, int bars, const juce::String& name,
                                            double bpm);

/** Writes the file as folder/legal-name.mid through a temporary file, replacing an older one of that name only
    once the new one is complete. The written file, or the empty File on any failure. */
[[nodiscard]] juce::File writeMidiFile (const juce::MidiFile& file, const juce::File& folder, const juce::String& name);
} // namespace qel::pasquin
