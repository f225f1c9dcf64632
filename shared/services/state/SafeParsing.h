#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace qel::plugin
{
/** Largest text that any reader of outside data hands to a parser. */
inline constexpr std::size_t maxParsedBytes = 0x2000000; // 32 MiB

/** Deepest nesting of elements, arrays or objects that a reader accepts. */
inline constexpr int maxNestingDepth = 64;

/** False when the XML text nests elements deeper than 64, carries a document type declaration, has a processing
    instruction ("<?") anywhere after the start of its first element, or has a '&' that does not begin one of the
    five predefined entities or a character reference to a Unicode scalar value, each ended by its ';'.
    Comments, CDATA sections and processing instructions are skipped to their real ends, and a '>' inside a
    quoted attribute value does not end a tag. */
[[nodiscard]] bool isXmlNestingSafe (const void* data, std::size_t numBytes) noexcept;

/** True when the bytes, up to the first zero byte, are well-formed UTF-8. The framework's text pointer steps over
    the continuation bytes that a lead byte announces without looking at them, so its parsers read past the end
    of a text that breaks off inside a character; and its file reader takes such text for UTF-8. */
[[nodiscard]] bool isValidUtf8 (const char* text, std::size_t numBytes) noexcept;

/** The document element, or null when the text is too long, not well-formed UTF-8, too deep, has a document type,
    or does not parse. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

/** The parsed value, or a void value when the text is too long, not well-formed UTF-8, too deep or not valid
    JSON. Strings in single and double quotes are both tracked, as the framework's parser accepts both. */
[[nodiscard]] juce::var parseJsonSafely (const juce::String& text);

/** Removes, from the element and all its descendants, attributes whose names begin with "base64:". The framework's
    tree conversion reads those as binary blobs and throws on some values. */
void dropBinaryAttributes (juce::XmlElement& element);
} // namespace qel::plugin
