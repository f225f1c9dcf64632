#pragma once

#include "shared/engines/parameters/ParameterRanges.h"
#include "shared/engines/parameters/ValueTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

namespace qel::fx
{
using ParameterLayout = juce::AudioProcessorValueTreeState::ParameterLayout;

/** Every parameter of the family is created with this version hint. */
inline constexpr int parameterVersionHint = 1;

enum class ParameterKind
{
    real,   // juce::AudioParameterFloat
    choice, // juce::AudioParameterChoice, storing the index of its choice
    toggle, // juce::AudioParameterBool, storing 0 or 1
};

using ChoiceList = juce::StringArray (*)();

/** One parameter as data: its identifier within its family, its name as a single-effect plug-in shows it, and how it
    is made. A product adds rows in its own order under its own naming (see ParameterNaming). */
struct ParameterRow
{
    const char* id = "";
    const char* name = "";
    ParameterKind kind = ParameterKind::real;
    RangeShape range{};
    float defaultValue = 0.0f; // a choice's index; 0 or 1 for a toggle
    ValueText text{};
    ChoiceList choices = nullptr;
    bool prefixedName = false;   // carries the module's name prefix even where the family's other rows do not
    bool settlesDefault = false; // the default is moved onto the range's grid of float results (settleDefault)
};

[[nodiscard]] constexpr ParameterRow realRow (const char* id, const char* name, RangeShape range, float defaultValue,
                                              ValueText text) noexcept
{
    ParameterRow row;
    row.id = id;
    row.name = name;
    row.range = range;
    row.defaultValue = defaultValue;
    row.text = text;
    return row;
}

[[nodiscard]] constexpr ParameterRow percentRow (const char* id, const char* name, float defaultValue,
                                                 ValueText text = valueText::percent) noexcept
{
    return realRow (id, name, percentSpan, defaultValue, text);
}

[[nodiscard]] constexpr ParameterRow choiceRow (const char* id, const char* name, ChoiceList choices,
                                                int defaultIndex) noexcept
{
    ParameterRow row;
    row.id = id;
    row.name = name;
    row.kind = ParameterKind::choice;
    row.defaultValue = float (defaultIndex);
    row.choices = choices;
    return row;
}

[[nodiscard]] constexpr ParameterRow toggleRow (const char* id, const char* name, bool on) noexcept
{
    ParameterRow row;
    row.id = id;
    row.name = name;
    row.kind = ParameterKind::toggle;
    row.defaultValue = on ? 1.0f : 0.0f;
    return row;
}

[[nodiscard]] constexpr ParameterRow withPrefixedName (ParameterRow row) noexcept
{
    row.prefixedName = true;
    return row;
}

[[nodiscard]] constexpr ParameterRow withSettledDefault (ParameterRow row) noexcept
{
    row.settlesDefault = true;
    return row;
}

/** The same parameter with a product's own value text. */
[[nodiscard]] constexpr ParameterRow withText (ParameterRow row, ValueText text) noexcept
{
    row.text = text;
    return row;
}

/** The choices of a constexpr array of names. */
template <const auto& names>
juce::StringArray choiceList()
{
    return juce::StringArray (names.data(), int (names.size()));
}

/** How a product names the rows of a family. A single-effect plug-in uses no prefixes; where several modules share
    one layout, each module's identifiers carry its prefix ("gln.") and its names the module's word ("Glitchen "):
    every name when the family says so, else only the rows marked prefixedName. */
struct ParameterNaming
{
    juce::String identifierPrefix;
    juce::String namePrefix;
    bool prefixesEveryName = false;

    [[nodiscard]] juce::String identifier (const ParameterRow& row) const { return identifierPrefix + row.id; }
    [[nodiscard]] juce::String name (const ParameterRow& row) const;
};

/** Makes the row's parameter with the version hint, range, default, choices and texts of the row. */
[[nodiscard]] std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row,
                                                                         const ParameterNaming& naming);

void addParameter (ParameterLayout& layout, const ParameterRow& row, const ParameterNaming& naming);

/** Adds every row, in table order. */
void addParameters (ParameterLayout& layout, std::span<const ParameterRow> rows, const ParameterNaming& naming);

/** The row of an identifier within the table, or null. */
[[nodiscard]] const ParameterRow* findRow (std::span<const ParameterRow> rows, std::string_view id) noexcept;

/** A float parameter on percentRange with percentText, and without prefixes. */
void addPercentParameter (ParameterLayout& layout, const char* id, const char* name, float defaultValue);

/** A level of -12..12 dB in steps of 0.1, default 0, with dbText. */
void addModuleLevelParameter (ParameterLayout& layout, const char* id, const char* name);

/** The row of every module level (the "level" of a module, the delay level). */
[[nodiscard]] constexpr ParameterRow levelRow (const char* id, const char* name) noexcept
{
    return realRow (id, name, linearSpan (-12.0f, 12.0f, 0.1f), 0.0f, valueText::decibels);
}
} // namespace qel::fx
