#include "editor/KestruneMirrelWebEditor.h"

#include "KestruneMirrelProcessor.h"
#include "plugins/kestrune-mirrel/recorder/LoopExport.h"
#include "shared/services/editor/ProductEditorSettings.h"

namespace qel::mirrel
{
namespace
{
    constexpr int tickMilliseconds = 33;

    plugin::webface::WebEditorSettings mirrelEditorSettings()
    {
        plugin::webface::WebEditorSettings settings = plugin::webface::productEditorSettings();
        settings.defaultWidth = KestruneMirrelWebEditor::designWidth;
        settings.defaultHeight = KestruneMirrelWebEditor::designHeight;
        settings.timerPeriodMs = tickMilliseconds;
        return settings;
    }
} // namespace

KestruneMirrelWebEditor::KestruneMirrelWebEditor (KestruneMirrelProcessor& p)
    : WebEditor (p, mirrelEditorSettings())
    , feed (p, {[this] (const juce::File& file) {
                    return juce::DragAndDropContainer::performExternalDragDropOfFiles ({file.getFullPathName()}, false,
                                                                                       this);
                },
                [] (const juce::File& file) { file.revealToUser(); }, loopsFolder()})
{
    openPage();
}

KestruneMirrelWebEditor::~KestruneMirrelWebEditor()
{
    // The page goes before the feed, whose header tools then switch the processor's captures off.
    closePage();
}

juce::String KestruneMirrelWebEditor::formatKnobValue (const juce::String& parameterId) const
{
    return feed.knobText (parameterId);
}

KestruneMirrelWebEditor::Options KestruneMirrelWebEditor::addHeaderTools (Options options)
{
    return feed.addHeaderTools (std::move (options));
}

KestruneMirrelWebEditor::Options KestruneMirrelWebEditor::addNatives (Options options)
{
    return feed.addNatives (withKnobTexts (std::move (options)));
}

void KestruneMirrelWebEditor::tick (bool showing)
{
    feed.tick ([this] (const juce::Identifier& event, const juce::var& payload) { emit (event, payload); }, showing);
}
} // namespace qel::mirrel
