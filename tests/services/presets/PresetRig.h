/*
 * Gives preset tests a processor with a fixed set of parameters, preset documents built in memory,
 * and a store with a home folder of its own. The documents go into a factory table, the table goes
 * into the rig's store, and the store works on the processor's parameter tree. Tests change and
 * read parameters through the processor and compare them with what the store did.
 */
#pragma once

#include "shared/services/presets/PresetStore.h"
#include "shared/services/state/ApplicationFiles.h"
#include "tests/support/BareProcessor.h"
#include "tests/support/TestHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace presettest
{
/** A processor with a few parameters of each kind, identifiers chosen to meet the randomiser's rules. */
struct Processor : public kestrune::test::BareProcessor
{
    // layout() is static, so it can run while this object is still being constructed. The tree's
    // type is also the default root tag of presetDocument().
    juce::AudioProcessorValueTreeState state{*this, nullptr, "PARAMETERS", layout()};

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        using Range = juce::NormalisableRange<float>;
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        auto addFloat = [&l] (const char* id, Range range, float value) {
            l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{id, 1}, id, range, value));
        };
        addFloat ("gain", Range (0.0f, 1.0f), 0.5f);
        addFloat ("mod.rate", Range (0.0f, 100.0f), 20.0f);
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"mode", 1}, "Mode",
                                                             juce::StringArray{"A", "B", "C"}, 0));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"on", 1}, "On", true));
        l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"steps", 1}, "Steps", 1, 16, 4));
        addFloat ("eq.freq", Range (20.0f, 20000.0f), 1000.0f);
        addFloat ("dly.band.lo", Range (0.0f, 1.0f), 1.0f);
        addFloat ("mod.level", Range (-12.0f, 12.0f), 0.0f);
        addFloat ("split", Range (20.0f, 1000.0f), 250.0f);
        l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"channel", 1}, "Channel", 1, 16, 1));
        return l;
    }

    // Reads the value in the parameter's own units, so mod.rate gives 20 and not 0.2. The id must
    // be one from layout().
    float plain (const char* id) const { return *state.getRawParameterValue (id); }
    void set (const char* id, float value)
    {
        // Parameters are set as 0 to 1, so the plain value is converted first: 40 for mod.rate (0
        // to 100) is sent as 0.4.
        auto* p = state.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    void setNormalised (const char* id, float value) { state.getParameter (id)->setValueNotifyingHost (value); }

    const juce::String getName() const override { return "Test Product"; }
};

/** A preset document with the given values, in the given order. */
inline std::string presetDocument (std::initializer_list<std::pair<const char*, double>> values,
                                   const char* tag = "PARAMETERS")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string (tag) + " stateVersion=\"1\">\n";
    for (const auto& [id, value] : values)
        text += "  <PARAM id=\"" + std::string (id) + "\" value=\"" + juce::String (value).toStdString() + "\"/>\n";
    return text + "</" + tag + ">\n";
}

/** A factory table over texts held in memory: file name -> document. The resource names follow the build's rule
    closely enough for these names (spaces and dots become underscores). */
inline qel::plugin::FactoryPresetTable factoryTable (std::initializer_list<std::pair<const char*, std::string>> presets)
{
    auto resources = std::make_shared<std::map<std::string, std::string>>();
    auto names = std::make_shared<std::vector<std::string>>();
    qel::plugin::FactoryPresetTable table;
    for (const auto& [fileName, text] : presets)
        names->push_back (juce::String (fileName).replaceCharacters (" .", "__").toStdString());
    // The first loop has to finish before any c_str() is taken: a push_back that reallocates would
    // move the strings and leave the table with dangling pointers. Each space and dot becomes one
    // underscore, so "Bass - Deep.xml" is filed as "Bass_-_Deep_xml".
    std::size_t i = 0;
    for (const auto& [fileName, text] : presets)
    {
        (*resources)[(*names)[i]] = text;
        table.fileNames.push_back (fileName);
        table.resourceNames.push_back ((*names)[i++].c_str());
    }
    table.count = static_cast<int> (table.fileNames.size());
    // The lambda holds both shared pointers, so the texts, and the names that resourceNames points
    // into, live as long as any copy of it does. An unknown name gives null and a size of 0.
    table.getNamedResource = [resources, names] (const char* name, int& numBytes) -> const char*
    {
        numBytes = 0;
        const auto found = resources->find (name);
        if (found == resources->end())
            return nullptr;
        numBytes = static_cast<int> (found->second.size());
        return found->second.data();
    };
    return table;
}

/** The factory presets of most tests. "Bass - Twin" stores what "Bass - Deep" stores; "Broken" does not parse. */
inline qel::plugin::FactoryPresetTable standardFactory()
{
    // Init stores a gain of 0.25 where the layout's default is 0.5, so a test can tell a loaded
    // Init from an untouched processor.
    return factoryTable ({
        {"Bass - Deep.xml", presetDocument ({{"gain", 0.75}, {"mode", 2}, {"mod.rate", 40}})},
        {"Bass - Twin.xml", presetDocument ({{"gain", 0.75}, {"mode", 2}, {"mod.rate", 40}})},
        {"Broken.xml", "<PARAMETERS><PARAM id=\"gain\""},
        {"Init.xml", presetDocument ({{"gain", 0.25}, {"mod.rate", 20}, {"mode", 0}, {"on", 1}, {"steps", 4}})},
    });
}

/** A processor and its store in a home folder of their own. */
struct Rig
{
    // Members are built in the order of their declaration: home, then processor, then store.
    // makerFolder() is therefore called with the home in place, and the store, which works on
    // processor.state, is destroyed before the processor.
    explicit Rig (qel::plugin::FactoryPresetTable table = standardFactory())
        : store (processor.state, "Test Product", std::move (table), qel::plugin::makerFolder())
    {
    }

    juce::File folder() const { return store.userFolder(); }
    void writeUserFile (const juce::String& fileName, const std::string& text) const
    {
        folder().getChildFile (fileName).replaceWithText (text);
    }

    kestrune::test::TestHome home;
    Processor processor;
    qel::plugin::PresetStore store;
};
} // namespace presettest
