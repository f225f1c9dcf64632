#pragma once

#include "EditHistory.h"
#include "plugins/kestrune-pasquin/Edition.h"
#include "plugins/kestrune-pasquin/generators/GenerateSettings.h"
#include "plugins/kestrune-pasquin/processor/SongDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace qel::pasquin
{
/** Lane names as dice labels show them, by lane index. */
inline constexpr std::array<const char*, numLanes> laneDisplayNames{"Notes",  "Velocity", "Length", "Chance",
                                                                    "Octave", "Ratchet",  "CC 1",   "CC 2"};

/** Everything the page asks of the song beyond plain edits: dice, mutate, undo, redo, recall and the history.
    Every call answers the object the page redraws from: {song, flash, undo, redo, history}, or a void value for a
    verb it does not know (or one that the edition does not offer). Message thread only. */
class PasquinActions
{
public:
    PasquinActions (SongDocument& document, juce::AudioProcessorValueTreeState& parameters,
                    const Edition& offeredEdition = edition);

    /** verb "dice" (argument -1: the shown lanes; 0..7: that lane alone), "mutate" (argument 1: the automatic
        call), "undo", "redo", "recall" (argument: a history id) or "history". */
    juce::var runPasquinAction (const juce::String& verb, int argument);

    [[nodiscard]] const EditHistory& history() const noexcept { return edits; }

    /** The steps that the last mutation changed, until the next action. */
    [[nodiscard]] juce::var flashToVar() const;

private:
    void dice (Pattern& pattern, int slot, const GeneratorStyle& style, int argument, std::uint32_t seed);
    void mutate (Pattern& pattern, int slot, const GeneratorStyle& style, bool automatic, std::uint32_t seed);
    void moveBetweenStacks (std::vector<juce::String>& source, std::vector<juce::String>& target);
    [[nodiscard]] GenerateSettings generateSettings (const GeneratorStyle& style) const noexcept;
    void commit();
    [[nodiscard]] juce::var answer() const;
    [[nodiscard]] float value (const char* parameterId) const noexcept;

    SongDocument& document;
    juce::AudioProcessorValueTreeState& parameters;
    const Edition& offer;
    EditHistory edits;
    std::vector<int> flashSteps;
};
} // namespace qel::pasquin
