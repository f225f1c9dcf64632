/*
 * Hosts the sequencer page and links it to PasquinNatives, which does the work behind most calls.
 * addNatives binds page names to its methods, and each tick polls its three events and emits those
 * that are not void. MIDI export is handled in this class, because a file drag needs a component
 * as its source.
 */
#include "PasquinWebEditor.h"

#include "plugins/kestrune-pasquin/processor/KestrunePasquinProcessor.h"
#include "shared/services/editor/ProductEditorSettings.h"

namespace qel::pasquin
{
namespace
{
    constexpr int tickMilliseconds = 22;
    constexpr int designWidth = 1223, designHeight = 667; // the size to open at while none is saved

    plugin::webface::WebEditorSettings pasquinEditorSettings()
    {
        // Starts from the settings shared by the products, so whatever is not set below keeps its
        // common value.
        plugin::webface::WebEditorSettings settings = plugin::webface::productEditorSettings();
        settings.defaultWidth = designWidth;
        settings.defaultHeight = designHeight;
        settings.minScale = 0.6f;
        settings.maxScale = 1.6f;
        settings.timerPeriodMs = tickMilliseconds;
        return settings;
    }
} // namespace

PasquinWebEditor::PasquinWebEditor (KestrunePasquinProcessor& p)
    : WebEditor (p, pasquinEditorSettings())
    , pasquin (p)
    , natives (p)
{
    // natives is already constructed here, which matters because the bound functions call into it
    // through this.
    openPage();
}

PasquinWebEditor::~PasquinWebEditor()
{
    // The page is closed before learn is disarmed, so that it cannot arm a lane again afterwards.
    // The learn state lives in the processor, which outlives the editor, so an armed lane would
    // otherwise stay armed with no editor to complete it.
    closePage();
    natives.disarmLearn();
}

PasquinWebEditor::Options PasquinWebEditor::addNatives (Options options)
{
    using Arguments = PasquinNatives::Arguments;
    using Body = juce::var (PasquinNatives::*) (const Arguments&);
    using Plain = juce::var (PasquinNatives::*)();
    // Wraps one method of natives as a page function; the type of the member pointer, Plain or
    // Body, decides whether the page's arguments are passed on.
    const auto bind = [this] (Options o, const char* name, auto member)
    {
        return std::move (o).withNativeFunction (
            name,
            [this, member] (const Arguments& args, juce::WebBrowserComponent::NativeFunctionCompletion done)
            {
                // This has to be if constexpr: with an ordinary if both calls would be compiled,
                // and one of them never fits the member's signature.
                if constexpr (std::is_same_v<decltype (member), Plain>)
                    done ((natives.*member)());
                else
                    done ((natives.*member) (args));
            });
    };

    options = withKnobTexts (std::move (options));
    options = bind (std::move (options), "pasquinGet", Plain{&PasquinNatives::pasquinGet});
    options = bind (std::move (options), "pasquinSet", Body{&PasquinNatives::pasquinSet});
    options = bind (std::move (options), "pasquinAction", Body{&PasquinNatives::pasquinAction});
    // Bound by hand, since exportMidi is a method of the editor and bind only calls members of
    // natives.
    options = std::move (options).withNativeFunction (
        "pasquinMidiExport", [this] (const Arguments& args, juce::WebBrowserComponent::NativeFunctionCompletion done)
        { done (exportMidi (args)); });
    options = bind (std::move (options), "paletteGet", Plain{&PasquinNatives::paletteGet});
    options = bind (std::move (options), "paletteSet", Body{&PasquinNatives::paletteSet});
    options = bind (std::move (options), "synthGet", Plain{&PasquinNatives::synthGet});
    options = bind (std::move (options), "synthSelect", Body{&PasquinNatives::synthSelect});
    options = bind (std::move (options), "ccLearn", Body{&PasquinNatives::ccLearn});
    return bind (std::move (options), "synthSaveCustom", Body{&PasquinNatives::synthSaveCustom});
}

juce::var PasquinWebEditor::exportMidi (const PasquinNatives::Arguments& args)
{
    const auto file = pasquin.exportMidiFile();
    // An empty File means that there is nothing to show or drag, and the page gets false.
    if (file == juce::File())
        return false;
    // The false argument forbids moving the file, so a drop target can only copy it. Without
    // "drag" the file is shown in the system's file browser.
    if (! args.isEmpty() && args[0].toString() == "drag")
        return juce::DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName()}, false, this);
    file.revealToUser();
    return true;
}

void PasquinWebEditor::tick (bool)
{
    if (const auto position = natives.positionEvent(); ! position.isVoid())
        emit ("pasquinPos", position);
    // Polled even while the page is hidden, because learnEvent also applies the learned controller
    // to its parameter.
    if (const auto learned = natives.learnEvent(); ! learned.isVoid())
        emit ("pasquinLearn", learned);
    const auto* page = pageBrowser();
    // A missing page counts as hidden, so the change stays unseen and a later tick can still send
    // it.
    if (const auto song = natives.songEvent (page != nullptr && page->isVisible()); ! song.isVoid())
        emit ("pasquinSong", song);
}
} // namespace qel::pasquin
