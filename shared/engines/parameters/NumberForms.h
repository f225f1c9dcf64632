#pragma once

#include <juce_core/juce_core.h>

namespace qel::fx
{
/** The nearest integer, halves to even (12.5 is 12, 13.5 is 14); negative zero becomes zero. */
[[nodiscard]] double nearestWhole (double value) noexcept;

/** The nearest integer printed without decimals. */
[[nodiscard]] juce::String wholeNumber (double value);

/** Fixed notation with exactly `decimals` digits after the point, trailing zeros kept. A negative value keeps its
    minus sign when it rounds to zero (-0.04 with one decimal reads -0.0); zero itself has none. */
[[nodiscard]] juce::String fixedDecimals (double value, int decimals);

/** The standard stream form of a double: six significant digits, no trailing zeros (123.4567 reads 123.457). */
[[nodiscard]] juce::String shortNumber (double value);

/** What a user typed into a value field: the leading number and the unit written after it. */
struct TypedNumber
{
    double number = 0.0; // 0 when the text does not start with a number, as the framework reads such text
    bool hasNumber = false;
    juce::String unit; // the rest of the text, trimmed and in lower case ("1.5 kHz" gives "khz")
};

/** Reads a leading decimal number (optional sign, digits, point, exponent) the way the framework's number parsing
    does, and keeps what follows it as the unit. Independent of the locale. */
[[nodiscard]] TypedNumber readTypedNumber (const juce::String& text);
} // namespace qel::fx
