#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <span>
#include <vector>

namespace qel::plugin
{
/** The two kinds of preset: one embedded in the module, or a file in the user's preset folder. In the saved state,
    the status object and the page they are the words "factory" and "user". */
enum class PresetKind
{
    factory = 0,
    user = 1
};

/** What a product hands its PresetStore: the embedded presets in display order. Entry i of fileNames belongs to
    entry i of resourceNames; getNamedResource gives a resource's bytes and their count, or null. The strings are
    the build's own static data and outlive the table. */
struct FactoryPresetTable
{
    std::vector<const char*> fileNames; // "Init.xml", "Ambient - Aurora Choir.xml"
    int count = 0;                      // number of entries
    std::function<const char*(const char* resourceName, int& numBytes)> getNamedResource;
    std::vector<const char*> resourceNames; // "Init_xml", "Ambient__Aurora_Choir_xml"
};

/** The lookup data that the build generates for a product's embedded presets (namespace FactoryPresetData). */
struct EmbeddedPresetData
{
    const char* const* resourceNames = nullptr;     // namedResourceList
    const char* const* originalFileNames = nullptr; // originalFilenames, parallel to resourceNames
    int count = 0;                                  // namedResourceListSize
    const char* (*getNamedResource) (const char* resourceName, int& numBytes) = nullptr;
};

/** The table of a product whose presets are embedded by the build, in the product's own order of file names:
        factoryPresetTable (presetFileNames, { FactoryPresetData::namedResourceList,
                                               FactoryPresetData::originalFilenames,
                                               FactoryPresetData::namedResourceListSize,
                                               FactoryPresetData::getNamedResource });
    Each file name is matched to the resource made of it. A name that the build did not embed keeps its place
    with no resource, so that preset reads as missing. */
[[nodiscard]] FactoryPresetTable factoryPresetTable (std::span<const char* const> fileNamesInOrder,
                                                     const EmbeddedPresetData& embedded);
/** The table of a product's embedded presets in the byte order of their file names ("Arp Steps.xml" before
    "Init.xml"), which is the order in which the presets are listed. */
[[nodiscard]] FactoryPresetTable presetsByFileName (const EmbeddedPresetData& embedded);
} // namespace qel::plugin
