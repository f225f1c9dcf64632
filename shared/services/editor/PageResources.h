#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>
#include <optional>

namespace qel::plugin::webface
{
/** Keeps the browser's own context menu off the page. */
inline constexpr const char* suppressContextMenuScript =
    "document.addEventListener('contextmenu', function (e) { e.preventDefault(); });";

/** The page archive linked into the module: a zip of the page's built output with "index.html" at its root. */
struct PageArchive
{
    const void* data = nullptr;
    std::size_t size = 0;
};

/** The resource for a request path (which begins with "/"): the archive entry of that exact name, "index.html" for
    the root, the query dropped, with a MIME type by extension. A missing "index.html" yields a built-in page that
    says the build has no face; any other missing entry yields nothing. Each request reads the archive's directory
    afresh and inflates only the entry asked for. */
[[nodiscard]] std::optional<juce::WebBrowserComponent::Resource> serveZipResource (PageArchive archive,
                                                                                   const juce::String& path);

/** The MIME type for an entry name, from the text after its last dot, of any case. */
[[nodiscard]] juce::String mimeTypeFor (const juce::String& entryName);

/** The origin (scheme, host and port when it has one) of the development page, allowed to use the natives too. */
[[nodiscard]] juce::String pageOrigin (const juce::String& devPageUrl);
} // namespace qel::plugin::webface
