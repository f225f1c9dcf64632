#pragma once

#include "KestruneBuildSettings.h"
#include "shared/services/editor/EmbeddedPage.h"
#include "shared/services/editor/WebEditor.h"

// Include this from a product's own code only, where its build settings and its page archive are on the include
// path.

namespace qel::plugin::webface
{
/** The editor settings that come from the product's build: its page, its development page's address and the folder
    its factory presets are authored in; the rest at their defaults, for the product to set. */
[[nodiscard]] inline WebEditorSettings productEditorSettings()
{
    WebEditorSettings settings;
    settings.devPageUrl = kestrune::build::developmentPageAddress;
    settings.factorySourceFolder = kestrune::build::factoryPresetSourceFolder;
    settings.page = embeddedPage();
    return settings;
}
} // namespace qel::plugin::webface
