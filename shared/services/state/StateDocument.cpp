/*
 * Turns parameter state into a saveable tree and checks what comes back before it is used.
 * readStateChunk tests the header, then the text, and only then parses; restoreParameterValues
 * repairs values in a tree. The two small helpers vet single values, as FaceState does for its
 * attributes.
 */
#include "StateDocument.h"

#include "SafeParsing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qel::plugin
{
juce::ValueTree copyStateWithVersion (juce::AudioProcessorValueTreeState& state)
{
    // The stamp goes on a copy, so the live tree never carries it.
    auto copy = state.copyState();
    copy.setProperty ("stateVersion", stateVersion, nullptr);
    return copy;
}

juce::ValueTree restoreParameterValues (juce::ValueTree tree, juce::AudioProcessorValueTreeState& state)
{
    // A ValueTree is a handle to shared data, so repairs also show in the caller's tree.
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (id.isEmpty())
            continue;
        auto* parameter = state.getParameter (id);
        if (parameter == nullptr || parameter->getParameterID() != id || ! child.hasProperty ("value"))
            continue;

        const double value = child.getProperty ("value");
        if (std::isfinite (value))
            continue;

        const auto& range = state.getParameterRange (id);
        // The default is normalised while the tree stores plain values: on a linear 0 to 10 range,
        // 0.5 becomes 5.
        const float normalisedDefault = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        const float plainDefault = range.snapToLegalValue (range.convertFrom0to1 (normalisedDefault));
        child.setProperty ("value", static_cast<double> (plainDefault), nullptr);
    }
    return tree;
}

int takeIntAttribute (juce::XmlElement& element, const juce::String& name)
{
    const auto text = element.getStringAttribute (name);
    element.removeAttribute (name);
    // Conversion stops at the first non-digit, so "640px" gives 640 and "abc" gives 0; an
    // overflowing number saturates and fails the range test.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (value >= 50 && value <= 16384) ? static_cast<int> (value) : 0;
}

juce::String cleanThemeName (const juce::String& name)
{
    if (name.isEmpty() || name.length() > 24 || ! name.containsOnly ("abcdefghijklmnopqrstuvwxyz-"))
        return {};
    return name;
}

std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes)
{
    constexpr int headerBytes = 8;
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    // The sign is tested first, so the cast to an unsigned size cannot wrap.
    if (data == nullptr || sizeInBytes < 1 || static_cast<std::size_t> (sizeInBytes) > maxParsedBytes)
        return nullptr;
    if (sizeInBytes < headerBytes + 1)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;
    // Read as signed, so a length with its top bit set turns negative and is refused.
    const auto declaredLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return nullptr;

    // Only the text that is parsed is scanned: the header's length bytes are no markup. The text ends at the
    // chunk's end or at its first zero byte, whichever comes first.
    const auto* text = bytes + headerBytes;
    // A declared 500 in a 108-byte chunk gives 100, which keeps the scan inside the host's buffer.
    const auto available = static_cast<std::size_t> (juce::jmin (declaredLength, sizeInBytes - headerBytes));
    const auto textLength = static_cast<std::size_t> (std::find (text, text + available, '\0') - text);
    if (! isValidUtf8 (text, textLength) || ! isXmlNestingSafe (text, textLength))
        return nullptr;

    auto root = juce::XmlDocument (juce::String::fromUTF8 (text, static_cast<int> (textLength))).getDocumentElement();
    if (root != nullptr)
        dropBinaryAttributes (*root);
    return root;
}
} // namespace qel::plugin
