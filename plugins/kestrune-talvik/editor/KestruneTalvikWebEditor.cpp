#include "editor/KestruneTalvikWebEditor.h"

#include "KestruneTalvikProcessor.h"
#include "shared/services/editor/ProductEditorSettings.h"

namespace qel::talvik
{
namespace
{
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
    : WebEditor (p, talvikEditorSettings())
    , feed (p)
{
    openPage();
}

KestruneTalvikWebEditor::~KestruneTalvikWebEditor()
{
    // The page goes before the feed, whose header tools then switch the processor's captures off.
    closePage();
}

juce::String KestruneTalvikWebEditor::formatKnobValue (const juce::String& parameterId) const
{
    return feed.knobText (parameterId);
}

KestruneTalvikWebEditor::Options KestruneTalvikWebEditor::addHeaderTools (Options options)
{
    return feed.addHeaderTools (std::move (options));
}

KestruneTalvikWebEditor::Options KestruneTalvikWebEditor::addNatives (Options options)
{
    return withKnobTexts (feed.addNatives (std::move (options)));
}

void KestruneTalvikWebEditor::tick (bool showing)
{
    feed.tick ([this] (const juce::Identifier& event, const juce::var& payload) { emit (event, payload); }, showing);
}
} // namespace qel::talvik
