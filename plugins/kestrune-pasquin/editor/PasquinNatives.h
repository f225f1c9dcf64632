#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qel::pasquin
{
class KestrunePasquinProcessor;

/** The sequencer page's natives and events, without the window: each native takes the page's arguments and answers
    what the page receives; each event answers its payload, or a void value when there is nothing to send. The
    editor binds them to its browser (PasquinWebEditor.h lists the protocol). Message thread only. */
class PasquinNatives
{
public:
    using Arguments = juce::Array<juce::var>;

    explicit PasquinNatives (KestrunePasquinProcessor& processor);

    juce::var pasquinGet();
    juce::var pasquinSet (const Arguments& args);
    juce::var pasquinAction (const Arguments& args);
    juce::var paletteGet();
    juce::var paletteSet (const Arguments& args);
    juce::var synthGet();
    juce::var synthSelect (const Arguments& args);
    juce::var ccLearn (const Arguments& args);
    juce::var synthSaveCustom (const Arguments& args);

    /** "pasquinPos" when a value changed, or every 22nd call. */
    juce::var positionEvent();

    /** "pasquinLearn" once a learned controller has been applied to its parameter. */
    juce::var learnEvent();

    /** "pasquinSong" when the song changed other than by the page and the page can receive it now; the revision
        counts as seen only then, so a hidden page is sent the song once it shows. */
    juce::var songEvent (bool pageShowing);

    /** Disarms controller learn; the editor calls it when it closes. */
    void disarmLearn();

private:
    struct Position
    {
        std::int64_t step = -1;
        bool playing = false, host = false;
        int pattern = 0, keys = 0, held = 0, clipBars = 0;

        bool operator== (const Position&) const = default;
    };

    KestrunePasquinProcessor& pasquin;
    std::int32_t seenSongRevision = -1; // -1 until the page first asks for the song
    Position lastPosition;
    int positionKeepAlive = 0;
};
} // namespace qel::pasquin
