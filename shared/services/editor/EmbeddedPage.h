#pragma once

#include "PageResources.h"

// A product's page archive is linked in as the binary data "PageData.h" when the product has a page. Include this
// from a product's own code only, where that header is on the include path.
#if __has_include("PageData.h")
#include "PageData.h"
#define KESTRUNE_HAS_EMBEDDED_PAGE 1
#else
#define KESTRUNE_HAS_EMBEDDED_PAGE 0
#endif

namespace qel::plugin::webface
{
/** The product's page archive; empty, so that the root serves the built-in page, in a build without one. */
[[nodiscard]] inline PageArchive embeddedPage() noexcept
{
#if KESTRUNE_HAS_EMBEDDED_PAGE
    return {PageData::jsui_zip, static_cast<std::size_t> (PageData::jsui_zipSize)};
#else
    return {};
#endif
}
} // namespace qel::plugin::webface
