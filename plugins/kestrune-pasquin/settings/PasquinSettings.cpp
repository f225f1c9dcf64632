/*
 * Moves the synth profile, lane palette and MIDI setup between the parameter tree and two JSON
 * files. Loading cleans or clamps what it reads before it reaches the tree or a parameter, then
 * marks the result as saved. Saving compares the current settings as text with what was last
 * written, so it can be called repeatedly and touches the disk only when they differ. loadSettings
 * has to run first, since it supplies the path that saving writes to.
 */
#include "PasquinSettings.h"

#include "SynthProfiles.h"
#include "plugins/kestrune-pasquin/processor/PasquinLayout.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"
#include "shared/services/state/ApplicationFiles.h"
#include "shared/services/state/SafeParsing.h"

#include <cmath>

namespace qel::pasquin
{
namespace
{
    // Booleans and numeric strings do not count, so true or "74" in the file is ignored.
    bool isNumber (const juce::var& v)
    {
        return v.isInt() || v.isInt64() || v.isDouble();
    }

    juce::var readJsonFile (const juce::File& file)
    {
        // A void value stands for "no file"; the callers' array and object tests then treat it
        // like malformed content.
        if (file == juce::File() || ! file.existsAsFile())
            return {};
        return plugin::parseJsonSafely (file.loadFileAsString());
    }
} // namespace

PasquinSettings::PasquinSettings (juce::AudioProcessorValueTreeState& state, juce::File productFolder, const Edition& e)
    : parameters (state)
    , folder (std::move (productFolder))
    , offer (e)
{
}

juce::File PasquinSettings::synthsFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Synths.json");
}

juce::File PasquinSettings::settingsFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile ("Settings.json");
}

juce::String PasquinSettings::loadSynthProfiles() const
{
    // The file is cleaned again on reading, so entries edited by hand meet the same limits as
    // saved ones.
    return toSingleLineJson (synthProfilesToVar (readJsonFile (synthsFile())));
}

juce::String PasquinSettings::saveCustomSynth (const juce::String& text)
{
    // Anything but an array (a typing slip, a truncated message) would otherwise wipe every stored profile.
    if (const auto parsed = plugin::parseJsonSafely (text); parsed.isArray())
        plugin::writeWholeFile (synthsFile(), toMultiLineJson (synthProfilesToVar (parsed)));
    // Reads the file back instead of echoing the input, so the caller sees dropped duplicates, and
    // the stored list when the text was refused.
    return loadSynthProfiles();
}

juce::String PasquinSettings::getSynthProfile() const
{
    return parameters.state.getProperty (synthProfileProperty).toString();
}

void PasquinSettings::setSynthProfile (const juce::String& text)
{
    const auto profile = sanitiseSynthProfile (plugin::parseJsonSafely (text));
    parameters.state.setProperty (synthProfileProperty,
                                  profile.isObject() ? toSingleLineJson (profile) : juce::String(), nullptr);
}

int PasquinSettings::getLanePalette() const
{
    if (! offer.lanePalette)
        return 0;
    // Clamped on reading too, as a restored project can put a value into the tree without passing
    // setLanePalette.
    return juce::jlimit (0, highestPalette, static_cast<int> (parameters.state.getProperty (lanePaletteProperty, 0)));
}

void PasquinSettings::setLanePalette (int palette)
{
    if (offer.lanePalette)
        parameters.state.setProperty (lanePaletteProperty, juce::jlimit (0, highestPalette, palette), nullptr);
}

juce::var PasquinSettings::settingsToVar() const
{
    // The var returned below takes ownership. Members keep their insertion order, which the text
    // comparison in saveSettingsIfNeeded relies on.
    auto* object = new juce::DynamicObject();
    const auto profile = getSynthProfile();
    object->setProperty ("synth", profile.isEmpty() ? juce::var() : plugin::parseJsonSafely (profile));
    for (const auto* id : setupParameterIds)
    {
        const auto* raw = parameters.getRawParameterValue (id);
        object->setProperty (id, raw != nullptr ? static_cast<int> (std::nearbyint (raw->load())) : 0);
    }
    object->setProperty ("palette", getLanePalette());
    return juce::var (object);
}

juce::String PasquinSettings::settingsText() const
{
    return toSingleLineJson (settingsToVar());
}

void PasquinSettings::loadSettings (const juce::File& path)
{
    settingsPath = path;
    if (const auto loaded = readJsonFile (path); loaded.isObject())
    {
        for (const auto* id : setupParameterIds)
        {
            const auto member = loaded.getProperty (id, {});
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id));
            if (! isNumber (member) || parameter == nullptr)
                continue;
            const auto& range = parameter->getNormalisableRange();
            const auto number = static_cast<float> (static_cast<double> (member));
            // A number too large for a float turns infinite and leaves the parameter as it was.
            // Others snap into range before conversion, as the host call takes 0..1: channel 200
            // becomes 16, then 1.0.
            if (std::isfinite (number))
                parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (number)));
        }

        const auto synth = loaded.getProperty ("synth", {});
        // A missing or unusable "synth" clears the selection, whereas a missing palette or MIDI
        // member keeps its current value.
        setSynthProfile (synth.isObject() ? toSingleLineJson (synth) : juce::String());

        // Limited as a double first, because a huge value does not fit an int; setLanePalette then
        // narrows it, so 50 becomes 11.
        if (const auto palette = loaded.getProperty ("palette", {}); isNumber (palette) && offer.lanePalette)
            setLanePalette (static_cast<int> (juce::jlimit (-1.0e6, 1.0e6, static_cast<double> (palette))));
    }
    // Done even when no file was read, so an untouched instance does not write its defaults.
    markSaved();
}

bool PasquinSettings::saveSettingsIfNeeded()
{
    if (settingsPath == juce::File())
        return false;
    const auto text = settingsText();
    if (text == lastSettingsText)
        return false;

    constexpr juce::uint32 retryIntervalMs = 1000;
    const bool changed = text != lastAttemptedText;
    const auto now = juce::Time::getMillisecondCounter();
    // A new change is tried at once; only the same text waits. After a failure at 5000 ms, a call
    // at 5400 is skipped and one at 6000 tries again. The unsigned difference stays right when the
    // counter wraps.
    if (! changed && now - lastFailedWriteMs < retryIntervalMs)
        return false;

    lastAttemptedText = text;
    if (plugin::writeWholeFile (settingsPath, toMultiLineJson (settingsToVar())).wasOk())
        lastSettingsText = text;
    else
        lastFailedWriteMs = now;
    // Reports the change even if the write failed; later retries of the same text answer false.
    return changed;
}
} // namespace qel::pasquin
