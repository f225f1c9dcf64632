#include "SafeParsing.h"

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
} // namespace

bool isXmlNestingSafe (const void* data, std::size_t numBytes) noexcept
{
    if (data == nullptr)
        return numBytes == 0;

    const std::string_view text (static_cast<const char*> (data), numBytes);
    int depth = 0;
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

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    const auto numBytes = text.getNumBytesAsUTF8();
    if (numBytes > maxParsedBytes)
        return nullptr;
    if (! isXmlNestingSafe (text.toRawUTF8(), numBytes))
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}

juce::var parseJsonSafely (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxParsedBytes)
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
