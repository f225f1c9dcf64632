/*
 * Reads numbers from text with std::from_chars, which ignores the user's locale, so "0.5" reads
 * the same everywhere. The three public functions share one template and differ in the number's
 * type and in whether text may follow it. Failure is an empty optional, never an exception.
 */
#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

namespace kestrune::host
{
namespace
{
    template <typename Number>
    std::optional<Number> parse (const juce::String& text, bool wholeText)
    {
        auto trimmed = text.trim();
        // from_chars takes a minus sign but no plus sign.
        if (trimmed.startsWithChar ('+'))
            trimmed = trimmed.substring (1);
        const auto s = trimmed.toStdString();

        Number value{};
        const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), value);
        // An overflowing number is an error too. With wholeText, "12x" is refused; without it, the
        // 12 counts.
        if (error != std::errc() || (wholeText && end != s.data() + s.size()))
            return std::nullopt;
        // from_chars accepts "inf" and "nan", which would slip through or upset the callers' range
        // checks.
        if constexpr (std::is_floating_point_v<Number>)
            if (! std::isfinite (value))
                return std::nullopt;
        return value;
    }
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    return parse<double> (text, true);
}

std::optional<double> parseLeadingNumber (const juce::String& text)
{
    return parse<double> (text, false);
}

std::optional<int> parseWholeNumber (const juce::String& text)
{
    return parse<int> (text, true);
}
} // namespace kestrune::host
