/*
 * Prints doubles with std::to_chars and reads typed text back into a number and a unit. The
 * printers write into a stack buffer and fall back to juce::String's own conversion when it is too
 * small. The reader finds the extent of the number by hand, lets std::from_chars convert just that
 * slice and keeps the rest as the unit.
 */
#include "shared/engines/parameters/NumberForms.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace qel::fx
{
namespace
{
    // The length comes from the pointers because std::to_chars writes no terminating null.
    juce::String fromChars (const char* begin, const char* end)
    {
        return juce::String::fromUTF8 (begin, int (end - begin));
    }

    bool isDigit (char c) noexcept
    {
        return c >= '0' && c <= '9';
    }
} // namespace

double nearestWhole (double value) noexcept
{
    // The default rounding mode rounds halves to even; adding zero turns -0 into 0.
    return std::nearbyint (value) + 0.0;
}

juce::String wholeNumber (double value)
{
    // Rounding first makes -0.4 print as 0; fixedDecimals alone would keep the sign and give -0.
    return fixedDecimals (nearestWhole (value), 0);
}

juce::String fixedDecimals (double value, int decimals)
{
    std::array<char, 64> buffer{};
    // to_chars rounds the exact binary value, so the texts do not depend on the C library or the locale.
    const auto result =
        std::to_chars (buffer.data(), buffer.data() + buffer.size(), value + 0.0, std::chars_format::fixed, decimals);
    // 1e100 in fixed notation needs 101 characters, more than the buffer holds, so such values end
    // here.
    if (result.ec != std::errc())
        return juce::String (value, decimals);
    return fromChars (buffer.data(), result.ptr);
}

juce::String shortNumber (double value)
{
    constexpr int significantDigits = 6;
    std::array<char, 64> buffer{};
    // General format changes to an exponent for large and tiny values: 1234567 reads 1.23457e+06.
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value + 0.0,
                                       std::chars_format::general, significantDigits);
    if (result.ec != std::errc())
        return juce::String (value);
    return fromChars (buffer.data(), result.ptr);
}

TypedNumber readTypedNumber (const juce::String& text)
{
    const std::string typed = text.toStdString();
    const char* const begin = typed.data();
    const char* const end = begin + typed.size();

    const char* p = begin;
    while (p != end && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    // std::from_chars rejects a leading plus, so the sign is consumed here and applied at the end.
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-'))
        negative = (*p++ == '-');

    const char* const numberStart = p;
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." is not.
    bool digits = false;
    for (; p != end && isDigit (*p); ++p)
        digits = true;
    if (p != end && *p == '.')
        for (++p; p != end && isDigit (*p); ++p)
            digits = true;

    TypedNumber typedNumber;
    if (! digits)
    {
        typedNumber.unit = text.trim().toLowerCase();
        return typedNumber;
    }

    // An exponent counts only when digits follow it: "2e" is 2 with the unit "e".
    if (p != end && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        if (q != end && (*q == '+' || *q == '-'))
            ++q;
        if (q != end && isDigit (*q))
        {
            p = q;
            while (p != end && isDigit (*p))
                ++p;
        }
    }

    double magnitude = 0.0;
    const auto parsed = std::from_chars (numberStart, p, magnitude, std::chars_format::general);
    typedNumber.unit = fromChars (p, end).trim().toLowerCase();
    // "1e999 Hz" is out of range: it keeps the unit "hz" but reports no number.
    if (parsed.ec != std::errc() || ! std::isfinite (magnitude))
        return typedNumber;

    typedNumber.number = negative ? -magnitude : magnitude;
    typedNumber.hasNumber = true;
    return typedNumber;
}
} // namespace qel::fx
