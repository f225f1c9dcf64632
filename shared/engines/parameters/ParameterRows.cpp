/*
 * Turns parameter rows into JUCE parameters and adds them to a layout. ParameterNaming supplies
 * the final identifier and name, the row's kind selects the parameter class, and the layout takes
 * ownership of the result.
 */
#include "shared/engines/parameters/ParameterRows.h"

#include <algorithm>

namespace qel::fx
{
juce::String ParameterNaming::name (const ParameterRow& row) const
{
    // The prefix is joined as it stands, so any separating space must be part of it.
    return (prefixesEveryName || row.prefixedName) ? namePrefix + row.name : juce::String (row.name);
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row, const ParameterNaming& naming)
{
    const juce::ParameterID id{naming.identifier (row), parameterVersionHint};
    const auto name = naming.name (row);

    switch (row.kind)
    {
    case ParameterKind::choice:
        // A choice row must supply its list function, since it is called without a null check.
        return std::make_unique<juce::AudioParameterChoice> (id, name, row.choices(), int (row.defaultValue));
    case ParameterKind::toggle:
        return std::make_unique<juce::AudioParameterBool> (id, name, row.defaultValue > 0.5f);
    case ParameterKind::real:
        break;
    }

    const auto range = makeRange (row.range);
    // Settling uses the same range that the parameter receives, otherwise the default might not
    // read back unchanged.
    const float defaultValue = row.settlesDefault ? settleDefault (range, row.defaultValue) : row.defaultValue;
    return std::make_unique<juce::AudioParameterFloat> (id, name, range, defaultValue, floatAttributes (row.text));
}

void addParameter (ParameterLayout& layout, const ParameterRow& row, const ParameterNaming& naming)
{
    layout.add (makeParameter (row, naming));
}

void addParameters (ParameterLayout& layout, std::span<const ParameterRow> rows, const ParameterNaming& naming)
{
    for (const auto& row : rows)
        addParameter (layout, row, naming);
}

const ParameterRow* findRow (std::span<const ParameterRow> rows, std::string_view id) noexcept
{
    // Compares the text, not the pointers, with the row's unprefixed identifier; the first of any
    // duplicates wins.
    const auto found = std::find_if (rows.begin(), rows.end(), [id] (const ParameterRow& row) { return row.id == id; });
    // The result points into the caller's table and is valid only as long as that table.
    return found != rows.end() ? &*found : nullptr;
}

void addPercentParameter (ParameterLayout& layout, const char* id, const char* name, float defaultValue)
{
    // The empty naming adds no prefix, so callers pass the complete identifier and name.
    addParameter (layout, percentRow (id, name, defaultValue), {});
}

void addModuleLevelParameter (ParameterLayout& layout, const char* id, const char* name)
{
    addParameter (layout, levelRow (id, name), {});
}
} // namespace qel::fx
