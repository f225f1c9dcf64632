/*
 * Sets up the web editor by handing its base the shared product settings with the design width,
 * design height and timer period replaced; the other settings keep their shared values.
 */
#include "editor/KestruneTalvikWebEditor.h"

#include "KestruneTalvikProcessor.h"
#include "shared/services/editor/ProductEditorSettings.h"

namespace qel::talvik
{
namespace
{
    // About 45 ticks a second.
    constexpr int tickMilliseconds = 22;

    plugin::webface::WebEditorSettings talvikEditorSettings()
    {
        plugin::webface::WebEditorSettings settings = plugin::webface::productEditorSettings();
        settings.defaultWidth = KestruneTalvikWebEditor::designWidth;
        settings.defaultHeight = KestruneTalvikWebEditor::designHeight;
        settings.timerPeriodMs = tickMilliseconds;
        return settings;
    }
} // namespace

KestruneTalvikWebEditor::KestruneTalvikWebEditor (KestruneTalvikProcessor& p)
    : FeedWebEditor (p, talvikEditorSettings(), p)
{
}
} // namespace qel::talvik
