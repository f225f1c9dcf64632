/*
 * Sets up the web editor with its size, its tick and the two ways an exported loop leaves it.
 * MirrelPageFeed::exportLoop calls the first for a drag and the second otherwise.
 */
#include "editor/KestruneMirrelWebEditor.h"

#include "KestruneMirrelProcessor.h"
#include "plugins/kestrune-mirrel/recorder/LoopExport.h"
#include "shared/services/editor/ProductEditorSettings.h"

namespace qel::mirrel
{
namespace
{
    // About 30 ticks a second; at 48 grains per tick some 1450 can be shown in that time.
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
    : FeedWebEditor (p, mirrelEditorSettings(), p,
                     MirrelPageFeed::LoopHand{[this] (const juce::File& file) {
                                                  // The false forbids moving the file, so a drop
                                                  // leaves the exported loop in its folder.
                                                  return juce::DragAndDropContainer::performExternalDragDropOfFiles (
                                                      {file.getFullPathName()}, false, this);
                                              },
                                              [] (const juce::File& file) { file.revealToUser(); }, loopsFolder()})
{
}
} // namespace qel::mirrel
