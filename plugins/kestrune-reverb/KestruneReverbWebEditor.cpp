#include "KestruneReverbWebEditor.h"

#include "KestruneBuildSettings.h"
#include "KestruneReverbProcessor.h"
#include "shared/services/editor/EmbeddedPage.h"

namespace
{
qel::plugin::webface::WebEditorSettings reverbEditorSettings()
{
    qel::plugin::webface::WebEditorSettings settings; // no tick
    settings.devPageUrl = kestrune::build::developmentPageAddress;
    settings.factorySourceFolder = kestrune::build::factoryPresetSourceFolder;
    settings.page = qel::plugin::webface::embeddedPage();
    return settings;
}
} // namespace

KestruneReverbWebEditor::KestruneReverbWebEditor (KestruneReverbProcessor& p)
    : WebEditor (p, reverbEditorSettings())
{
    openPage();
}

KestruneReverbWebEditor::~KestruneReverbWebEditor()
{
    closePage();
}

KestruneReverbWebEditor::Options KestruneReverbWebEditor::addNatives (Options options)
{
    return withKnobTexts (std::move (options));
}
