#include "SafeParsing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qel::plugin
{
namespace
{
    /** Index just past the first occurrence of terminator at or after from, or the end of the text. */
    std::size_t skipPast (std::string_view text, std::size_t from, std::string_view terminator) noexcept
    {
        const auto found = text.find (terminator, from);
        return found == std::string_view::npos ? text.size() : found + terminator.size();
    }

    bool startsWithAt (std::string_view text, std::size_t at, std::string_view prefix) noexcept
    {
        return text.compare (at, prefix.size(), prefix) == 0;
    }

    bool startsWithDoctype (std::string_view text, std::size_t at) noexcept
    {
        constexpr std::string_view doctype = "<!DOCTYPE";
        if (text.size() - at < doctype.size())
            return false;
        for (std::size_t i = 0; i < doctype.size(); ++i)
        {
            auto c = text[at + i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char> (c - 'a' + 'A');
            if (c != doctype[i])
                return false;
        }
        return true;
    }

    /** Whether the reference at `at` (just past its '&') is a predefined entity or a character reference to a
        Unicode scalar value, ended by its ';'. */
    bool isKnownReference (std::string_view text, std::size_t at) noexcept
    {
        auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
        for (const std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (text.size() - at >= name.size() &&
                std::equal (name.begin(), name.end(), text.begin() + static_cast<std::ptrdiff_t> (at),
                            [&] (char a, char b) { return a == lower (b); }))
                return true;
        if (at >= text.size() || text[at] != '#')
            return false;
        const bool hex = at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X');
        std::uint32_t code = 0;
        std::size_t digits = 0;
        for (auto i = at + (hex ? 2 : 1); i < text.size(); ++i, ++digits)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (text[i]));
            if (text[i] == ';')
                return digits > 0 && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
            if (digit < 0 || (! hex && digit > 9) || digits >= 8)
                return false;
            code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t> (digit);
        }
        return false;
    }

    /** The framework's parser steps over the character after a numeric reference even where the text ends there,
        and takes an unknown entity for markup, which it then reads past its end. */
    bool referencesAreKnown (std::string_view text) noexcept
    {
        for (auto at = text.find ('&'); at != std::string_view::npos; at = text.find ('&', at + 1))
            if (! isKnownReference (text, at + 1))
                return false;
        return true;
    }
} // namespace

bool isXmlNestingSafe (const void* data, std::size_t numBytes) noexcept
{
    if (data == nullptr)
        return numBytes == 0;

    const std::string_view text (static_cast<const char*> (data), numBytes);

    if (! referencesAreKnown (text))
        return false;

    int depth = 0;
    bool inDocumentElement = false;
    std::size_t i = 0;

    while (i < text.size())
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        // Markup that opens no element, skipped whole so that nothing inside it counts.
        if (startsWithAt (text, i, "<!--"))
        {
            i = skipPast (text, i + 4, "-->");
            continue;
        }
        if (startsWithAt (text, i, "<![CDATA["))
        {
            i = skipPast (text, i + 9, "]]>");
            continue;
        }
        if (startsWithAt (text, i, "<?"))
        {
            i = skipPast (text, i + 2, "?>");
            continue;
        }
        if (startsWithDoctype (text, i))
            return false; // entity definitions can expand without bound

        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        const bool declaration = i + 1 < text.size() && text[i + 1] == '!';

        // Inside an element, the framework's parser steps back over a processing instruction that text follows
        // and reads it again, for ever; and where a damaged tag makes it lose its place, it finds one anywhere
        // (even in what reads here as a quoted value). None is accepted past the document element's start.
        if (! declaration && ! closing && ! inDocumentElement)
        {
            if (text.find ("<?", i) != std::string_view::npos)
                return false;
            inDocumentElement = true;
        }

        // Walk to the end of the tag, honouring quoted attribute values.
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < text.size(); ++j)
        {
            const char c = text[j];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        const bool selfClosing = j < text.size() && j > i + 1 && text[j - 1] == '/' && quote == 0;

        if (closing)
        {
            if (depth > 0)
                --depth;
        }
        else if (! declaration && ! selfClosing)
        {
            if (++depth > maxNestingDepth)
                return false;
        }
        i = j + 1;
    }
    return true;
}

bool isValidUtf8 (const char* text, std::size_t numBytes) noexcept
{
    // The framework's own check takes any byte after a lead byte, so it lets "\xc6?" pass.
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    auto continuation = [&] (std::size_t at) { return at < numBytes && (bytes[at] & 0xc0) == 0x80; };
    for (std::size_t i = 0; i < numBytes && bytes[i] != 0;)
    {
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // The second byte's range also rules out overlong forms, surrogates and code points above U+10FFFF.
        const int extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                          : lead >= 0xe0 && lead <= 0xef ? 2
                          : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                         : 0;
        if (extra == 0 || i + 1 >= numBytes)
            return false;
        const unsigned char second = bytes[i + 1];
        const unsigned char lowest = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char highest = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
        if (second < lowest || second > highest)
            return false;
        for (int k = 2; k <= extra; ++k)
            if (! continuation (i + static_cast<std::size_t> (k)))
                return false;
        i += static_cast<std::size_t> (extra) + 1;
    }
    return true;
}

namespace
{
    std::size_t storedBytes (const juce::String& text) noexcept
    {
        // Not getNumBytesAsUTF8, which counts by decoding and so stops early in text that is not well-formed.
        return std::strlen (text.toRawUTF8());
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    const auto numBytes = storedBytes (text);
    if (numBytes > maxParsedBytes || ! isValidUtf8 (text.toRawUTF8(), numBytes))
        return nullptr;
    if (! isXmlNestingSafe (text.toRawUTF8(), numBytes))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}

juce::var parseJsonSafely (const juce::String& text)
{
    if (const auto numBytes = storedBytes (text);
        numBytes > maxParsedBytes || ! isValidUtf8 (text.toRawUTF8(), numBytes))
        return {};

    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escape = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNestingDepth)
                return {};
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }

    juce::var result;
    if (juce::JSON::parse (text, result).failed())
        return {};
    return result;
}

void dropBinaryAttributes (juce::XmlElement& element)
{
    for (int i = element.getNumAttributes(); --i >= 0;)
        if (element.getAttributeName (i).startsWith ("base64:"))
            element.removeAttribute (element.getAttributeName (i));
    for (auto* child : element.getChildIterator())
        dropBinaryAttributes (*child);
}
} // namespace qel::plugin
