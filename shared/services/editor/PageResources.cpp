/*
 * Turns a browser request path into bytes and a MIME type, read from a zip archive held in memory.
 * serveZipResource maps the path to an entry name, looks that name up, inflates the entry and
 * labels it by its extension. Only the start page has a fallback, a constant page compiled in; any
 * other failure ends as an empty optional. The functions keep nothing between calls.
 */
#include "PageResources.h"

#include <cstring>

namespace qel::plugin::webface
{
namespace
{
    constexpr const char* builtInPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { height: 100%; margin: 0; }
body { min-height: 100vh; display: flex; align-items: center; justify-content: center; background: #171d20;
       color: #b9d3d9; font: 14px/1.6 system-ui, sans-serif; text-align: center; }
</style></head>
<body><div><b>This build of the plugin has no face.</b><br>Its jsui/dist was empty when it was compiled.</div></body>
</html>
)";

    // Gives an empty name for anything that cannot be an entry, which the caller turns into no
    // resource. "/js/app.js?v=2" becomes "js/app.js". Only a bare "/" means the start page:
    // "/?v=2" leaves an empty name.
    juce::String entryNameFor (const juce::String& path)
    {
        if (path == "/")
            return "index.html";
        const int slash = path.indexOfChar ('/');
        if (slash < 0)
            return {};
        return path.substring (slash + 1).upToFirstOccurrenceOf ("?", false, false);
    }

    juce::WebBrowserComponent::Resource resourceFrom (const void* bytes, std::size_t size, juce::String mimeType)
    {
        // The iterator pair copies the bytes, so the resource owns them; the caller's memory block
        // is gone once serveZipResource returns.
        const auto* first = static_cast<const std::byte*> (bytes);
        return {std::vector<std::byte> (first, first + size), std::move (mimeType)};
    }
} // namespace

juce::String mimeTypeFor (const juce::String& entryName)
{
    static constexpr std::pair<const char*, const char*> types[] = {
        {"html", "text/html"},    {"js", "text/javascript"}, {"css", "text/css"},     {"json", "application/json"},
        {"svg", "image/svg+xml"}, {"png", "image/png"},      {"woff2", "font/woff2"}, {"woff", "font/woff"},
    };
    // A name without a dot is compared whole, because fromLastOccurrenceOf then returns the entire
    // string.
    const auto extension = entryName.fromLastOccurrenceOf (".", false, false).toLowerCase();
    for (const auto& [name, type] : types)
        if (extension == name)
            return type;
    return "application/octet-stream";
}

std::optional<juce::WebBrowserComponent::Resource> serveZipResource (PageArchive archive, const juce::String& path)
{
    const auto name = entryNameFor (path);
    if (name.isEmpty())
        return std::nullopt;

    // A null archive is read as zero bytes whatever size it carries, so no entry is found and the
    // start page falls back to the built-in one. The stream refers to the archive's memory without
    // copying it.
    juce::MemoryInputStream bytes (archive.data, archive.data != nullptr ? archive.size : 0, false);
    juce::ZipFile zip (bytes);
    const int index = zip.getIndexOfFileName (name);
    if (index < 0)
    {
        if (name == "index.html")
            return resourceFrom (builtInPage, std::strlen (builtInPage), "text/html");
        return std::nullopt;
    }

    const std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (index));
    if (entry == nullptr)
        return std::nullopt;
    juce::MemoryBlock content;
    entry->readIntoMemoryBlock (content);
    return resourceFrom (content.getData(), content.getSize(), mimeTypeFor (name));
}

juce::String pageOrigin (const juce::String& devPageUrl)
{
    return juce::URL (devPageUrl).getOrigin();
}
} // namespace qel::plugin::webface
