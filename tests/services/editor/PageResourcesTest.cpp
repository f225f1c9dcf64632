/*
 * Covers what the embedded page may load: entries served from a zip in memory, a built-in page
 * when the archive has none, the origin of a development page, and the addresses the browser may
 * navigate to. Archives are built in memory and requests are plain path strings, so no browser
 * window or network is needed.
 */
#include "shared/services/editor/PageResources.h"

#include "shared/services/editor/SinglePageBrowser.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qel::plugin::webface
{
namespace
{
    /** A zip of the named text entries, deflated, held in memory like the linked archive. */
    juce::MemoryBlock zipOf (std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        juce::ZipFile::Builder builder;
        // The builder takes ownership of each stream, and the stream keeps its own copy of the
        // text. strlen leaves the terminating null out of the entry.
        for (const auto& [name, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text, std::strlen (text), true), 9, name, juce::Time());
        juce::MemoryOutputStream out;
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return out.getMemoryBlock();
    }

    // Passes the block's own address, not a copy, so the block has to outlive the use of the
    // archive.
    PageArchive archiveOf (const juce::MemoryBlock& block)
    {
        return {block.getData(), block.getSize()};
    }

    // Takes the length from the resource, as its bytes need not end in a null.
    juce::String text (const juce::WebBrowserComponent::Resource& r)
    {
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (r.data.data()), static_cast<int> (r.data.size()));
    }
} // namespace

TEST (ServeZipResource, ServesEntriesByExactNameWithTheirType)
{
    const auto zip = zipOf ({{"index.html", "<p>face</p>"},
                             {"assets/main.js", "run();"},
                             {"assets/style.css", "b{}"},
                             {"assets/font.woff2", "w2"},
                             {"LOGO.PNG", "png"},
                             {"js", "bare"},
                             {"README", "readme"}});
    struct Case
    {
        const char* path;
        const char* content; // nullptr: nothing served
        const char* mimeType;
    };
    // The leading "/" and the query are dropped, then the rest must match an entry exactly, case
    // included. "/" stands for index.html. The type follows the extension in either case, as
    // LOGO.PNG shows, and an unknown one gives application/octet-stream.
    const Case cases[] = {
        {"/", "<p>face</p>", "text/html"},
        {"/index.html", "<p>face</p>", "text/html"},
        {"/index.html?x=1", "<p>face</p>", "text/html"},
        {"/assets/main.js?v=3", "run();", "text/javascript"},
        {"/assets/style.css", "b{}", "text/css"},
        {"/assets/font.woff2", "w2", "font/woff2"},
        {"/LOGO.PNG", "png", "image/png"},
        {"/js", "bare", "text/javascript"}, // no dot: the whole name is the extension
        {"/README", "readme", "application/octet-stream"},
        {"/INDEX.HTML", nullptr, nullptr},
        {"index.html", nullptr, nullptr}, // no "/" at all
        {"/assets/missing.js", nullptr, nullptr},
        {"/assets/", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        const auto resource = serveZipResource (archiveOf (zip), c.path);
        // Comparing presence first keeps the nullptr rows away from the text comparisons below.
        ASSERT_EQ (resource.has_value(), c.content != nullptr) << c.path;
        if (resource)
        {
            EXPECT_EQ (text (*resource), c.content) << c.path;
            EXPECT_EQ (resource->mimeType, c.mimeType) << c.path;
        }
    }
}

TEST (ServeZipResource, AnArchiveWithoutAPageServesTheBuiltInPageAtTheRootOnly)
{
    const auto zip = zipOf ({{"assets/main.js", "run();"}});
    const char garbage[] = "not a zip archive at all";
    // A valid zip without index.html, bytes that are no zip, and no data at all must behave alike.
    for (const auto archive : {archiveOf (zip), PageArchive{garbage, sizeof (garbage)}, PageArchive{}})
    {
        for (const char* root : {"/", "/index.html"})
        {
            const auto page = serveZipResource (archive, root);
            ASSERT_TRUE (page.has_value());
            EXPECT_EQ (page->mimeType, "text/html");
            EXPECT_TRUE (text (*page).contains ("This build of the plugin has no face."));
            EXPECT_TRUE (text (*page).contains ("Its jsui/dist was empty when it was compiled."));
        }
        EXPECT_FALSE (serveZipResource (archive, "/other.html").has_value());
    }
}

TEST (PageOrigin, IsSchemeHostAndPortOfTheDevelopmentPage)
{
    EXPECT_EQ (pageOrigin ("http://localhost:5173/index.html"), "http://localhost:5173");
    // An address without a port gets none added.
    EXPECT_EQ (pageOrigin ("http://127.0.0.1/"), "http://127.0.0.1");
}

TEST (SinglePageBrowser, LoadsOnlyTheEmbeddedRootAndTheDevelopmentPage)
{
    const juce::String dev = "http://localhost:5173/";
    // Written out because the root JUCE itself uses differs between platforms.
    const juce::String root = "juce://juce.backend/";
    struct Case
    {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"juce://juce.backend/", true},
        {"http://localhost:5173/", true},
        {"JUCE://juce.backend/", false},
        {"juce://juce.backend/other.html", false},
        {"http://localhost:5174/", false},
        {"https://example.com/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (navigationAllowed (c.address, dev, root), c.allowed) << c.address;
    // The empty address equals the empty development page, so comparing the two alone would let it
    // through.
    EXPECT_FALSE (navigationAllowed ("", "", root)); // a product without a development page allows only the root
    // With the third argument left out, the root is the one JUCE reports for this platform.
    EXPECT_TRUE (navigationAllowed (juce::WebBrowserComponent::getResourceProviderRoot(), dev));
}
} // namespace qel::plugin::webface
