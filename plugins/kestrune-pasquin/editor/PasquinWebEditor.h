#pragma once

#include "PasquinNatives.h"
#include "shared/services/editor/WebEditor.h"

/*  The page protocol of the sequencer's editor, besides the shared natives and events of the editor base.

    Natives (in the order they are registered):
        reportContentSize (width, height)      -> true
        formatKnobValue (parameterId)           -> the parameter's text, "" for an unknown id
        pasquinGet ()                           -> the song text
        pasquinSet (songText, undoable?)        -> true when the song was taken, false when refused (then nothing
                                                   changes, the undo and redo stacks included)
        pasquinAction (verb, argument = -1)     -> {song, flash, undo, redo, history}, or null for an unknown verb;
                                                   verbs "dice", "mutate", "undo", "redo", "recall", "history"
        pasquinMidiExport (mode)                -> false when no file was written; mode "drag" answers the drag's
                                                   result, anything else shows the file and answers true
        paletteGet ()                           -> 0..11
        paletteSet (index = 0)                  -> the palette after the change
        synthGet ()                             -> {selected: profile text or "", custom: profile list text}
        synthSelect (profileText)               -> the selected profile's text after the change
        ccLearn (lane?)                         -> the armed lane: 0 ("cc1"), 1 ("cc2") or -1 (disarmed)
        synthSaveCustom (profileListText)       -> the profile list as now stored

    Events:
        pasquinPos   {step, playing, host, pattern, keys, held, clipBars}: on change, and every 22nd tick
        pasquinLearn {lane, cc}: once a learned controller has been applied to its parameter
        pasquinSong  {song, flash}: the song changed other than by the page, once the page has asked for it

    The free edition registers the same natives; there the palette is always 0 and the export answers false. */

namespace qel::pasquin
{
class KestrunePasquinProcessor;

/** The sequencer's editor: the page, its twelve natives and a 22 ms tick that pushes the play position, learned
    controllers and songs changed elsewhere. It holds no musical data. */
class PasquinWebEditor final : public plugin::webface::WebEditor
{
public:
    explicit PasquinWebEditor (KestrunePasquinProcessor& processor);
    ~PasquinWebEditor() override;

private:
    Options addNatives (Options options) override;
    void tick (bool showing) override;
    juce::var exportMidi (const PasquinNatives::Arguments& args);

    KestrunePasquinProcessor& pasquin;
    PasquinNatives natives;
};
} // namespace qel::pasquin
