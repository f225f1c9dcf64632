/*
 * Connects the names a user types with the parameters of a loaded plug-in, and plain values with
 * the normalised range from 0 to 1 that the plug-in works in. The constructor reads the plug-in's
 * state once to learn its identifiers and keeps them by host number; listing, logging and lookup
 * all go through that map. Applying a setting finds the parameter, converts the value, sets it and
 * returns the text the plug-in then shows.
 */
#include "Parameters.h"

#include "HostError.h"
#include "Numbers.h"
#include "PluginState.h"

#include <functional>

namespace kestrune::host
{
namespace
{
    constexpr int longestText = 1024;
    // Each step costs a call for its text, so a parameter with more steps than this is read as a
    // number instead.
    constexpr int mostStepsMatchedByText = 1024;

    // The ID the host sees, for a hosted or an identified parameter; otherwise the parameter's
    // index as text.
    juce::String hostNumberOf (const juce::AudioProcessorParameter& parameter)
    {
        if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID();
        if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
            return withId->getParameterID();
        return juce::String (parameter.getParameterIndex());
    }

    /** The host numbers a JUCE plug-in's VST3 wrapper makes of an identifier, with and without the top bit. */
    juce::StringArray hostNumbersFor (const juce::String& identifier)
    {
        // Both forms are made because the host cannot see which one the plug-in's wrapper was
        // built to use.
        return {juce::String (juce::VST3ClientExtensions::convertJuceParameterId (identifier, true)),
                juce::String (juce::VST3ClientExtensions::convertJuceParameterId (identifier, false))};
    }

    /** Every "id" attribute in the state: an AudioProcessorValueTreeState saves each value under its identifier. */
    void collectIdentifiers (const juce::XmlElement& element, juce::StringArray& found)
    {
        // Goes through the whole tree, so it may pick up ids that belong to no parameter. They do
        // no harm: their numbers match nothing unless a parameter has the same one.
        if (element.hasAttribute ("id"))
            found.addIfNotAlreadyThere (element.getStringAttribute ("id"));
        for (auto* child : element.getChildIterator())
            collectIdentifiers (*child, found);
    }
} // namespace

// Adds the unit unless the text already ends with it: "-6" with the unit "dB" gives "-6 dB", and
// "-6 dB" stays as it is.
juce::String describeValue (const juce::AudioProcessorParameter& parameter, float normalised)
{
    const auto text = parameter.getText (normalised, longestText).trim();
    const auto unit = parameter.getLabel().trim();
    if (unit.isEmpty() || text.endsWith (unit))
        return text;
    return text + " " + unit;
}

Parameters::Parameters (juce::AudioPluginInstance& p)
    : plugin (p)
{
    const auto chunk = readPluginChunk (plugin);
    juce::StringArray identifiers;
    // Null when the state is not XML in JUCE's binary form. The map then stays empty and
    // identifierOf falls back to host numbers.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize())))
        collectIdentifiers (*xml, identifiers);

    // Two entries per identifier, one for each form of its number. emplace keeps the first
    // identifier if two share a number.
    for (const auto& identifier : identifiers)
        for (const auto& number : hostNumbersFor (identifier))
            identifiersByHostNumber.emplace (number, identifier);
}

juce::String Parameters::identifierOf (const juce::AudioProcessorParameter& parameter) const
{
    const auto number = hostNumberOf (parameter);
    const auto known = identifiersByHostNumber.find (number);
    return known != identifiersByHostNumber.end() ? known->second : number;
}

juce::AudioProcessorParameter* Parameters::find (const juce::String& identifier) const
{
    // From the strictest match to the loosest: known identifier, number derived from the
    // identifier, host number as typed, exact name, name in any case.
    const auto numbers = hostNumbersFor (identifier);
    const std::function<bool (const juce::AudioProcessorParameter&)> matchesInTurn[] = {
        [&] (const auto& p) { return identifierOf (p) == identifier; },
        [&] (const auto& p) { return numbers.contains (hostNumberOf (p)); },
        [&] (const auto& p) { return hostNumberOf (p) == identifier; },
        [&] (const auto& p) { return p.getName (longestText) == identifier; },
        [&] (const auto& p) { return p.getName (longestText).equalsIgnoreCase (identifier); },
    };

    // The rules form the outer loop, so every parameter is tried against a stricter rule before a
    // looser one: an exact name late in the list beats an earlier one that differs in case. Within
    // a rule the first parameter wins.
    for (const auto& matches : matchesInTurn)
        for (auto* parameter : plugin.getParameters())
            if (matches (*parameter))
                return parameter;
    return nullptr;
}

// Tries three ways in turn: the parameter's own range, the texts and numbers of its steps, and
// last the plug-in's own reading of the text.
float Parameters::normalisedFromPlain (juce::AudioProcessorParameter& parameter, const juce::String& value) const
{
    // With the range at hand, "-6 dB" is read as -6, snapped to a legal value and converted. Text
    // without a leading number, such as "On", goes on to the steps below.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
        if (const auto number = parseLeadingNumber (value))
            return ranged->convertTo0to1 (
                ranged->getNormalisableRange().snapToLegalValue (static_cast<float> (*number)));

    // A switch or a choice: its texts first ("On", "Beats"), then its step number.
    const auto steps = parameter.getNumSteps();
    if ((parameter.isDiscrete() || parameter.isBoolean()) && steps >= 2 && steps <= mostStepsMatchedByText)
    {
        juce::StringArray texts;
        for (int step = 0; step < steps; ++step)
        {
            // Steps lie evenly from 0 to 1: three steps give 0, 0.5 and 1. The check for at least
            // two steps keeps the divisor above zero.
            const auto normalised = static_cast<float> (step) / static_cast<float> (steps - 1);
            texts.add (describeValue (parameter, normalised));
            // Compared with and without the unit, so both "4" and "4 ms" find a step that shows "4
            // ms".
            if (parameter.getText (normalised, longestText).trim().equalsIgnoreCase (value) ||
                texts[step].equalsIgnoreCase (value))
                return normalised;
        }
        // Tried only after every text has failed: if the choices read "1", "2" and "4", then "2"
        // means the second choice, not step number 2. Steps count from 0.
        if (const auto step = parseWholeNumber (value); step && *step >= 0 && *step < steps)
            return static_cast<float> (*step) / static_cast<float> (steps - 1);
        throw badArguments ("'" + value + "' is none of the values of " + identifierOf (parameter) + ": " +
                            texts.joinIntoString (", "));
    }

    // Refused here because getValueForText returns a float whatever the text is and cannot report
    // that it made no sense of it.
    if (! parseLeadingNumber (value))
        throw badArguments ("'" + value + "' is no value of " + identifierOf (parameter) + ": give a number");
    // The plug-in reads the text as its own editor would, through the parameter's range.
    return parameter.getValueForText (value);
}

juce::String Parameters::apply (const ParameterSetting& setting) const
{
    auto* parameter = find (setting.identifier);
    if (parameter == nullptr)
        throw badArguments ("the plug-in has no parameter '" + setting.identifier + "' (--list-parameters shows them)");

    // parseOptions has already checked a normalised value to be a number from 0 to 1, so the
    // fallback of 0 is not reached for settings from the command line.
    const auto normalised = setting.normalised ? static_cast<float> (parseNumber (setting.value).value_or (0))
                                               : normalisedFromPlain (*parameter, setting.value);
    // Clamped because a value converted from the plug-in's reading of a text may lie outside the
    // range.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    // Read back from the parameter, so the caller reports what was set and not what was asked for.
    return describeValue (*parameter, parameter->getValue());
}

void Parameters::list (std::ostream& out) const
{
    out << "id\tname\tdefault\tvalue\n";
    // The first column holds what find matches first, so an entry can be copied into --set as it
    // stands.
    for (auto* parameter : plugin.getParameters())
        out << identifierOf (*parameter) << '\t' << parameter->getName (longestText) << '\t'
            << describeValue (*parameter, parameter->getDefaultValue()) << '\t'
            << describeValue (*parameter, parameter->getValue()) << '\n';
}
} // namespace kestrune::host
