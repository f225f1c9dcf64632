/*
 * Opens the page in the constructor body and closes it in the destructor, so the page exists only
 * while this class and its addNatives override do.
 */
#include "KestruneReverbWebEditor.h"

#include "KestruneReverbProcessor.h"
#include "shared/services/editor/ProductEditorSettings.h"

// The editor pushes nothing, so it has no tick.
KestruneReverbWebEditor::KestruneReverbWebEditor (KestruneReverbProcessor& p)
    : WebEditor (p, qel::plugin::webface::productEditorSettings())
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
