/*
 * Turns a bundle path into a plug-in instance through checks that each throw their own message:
 * the path must exist, the VST3 format must accept it, a scan must find a type, and that type must
 * be created. A null instance never reaches the caller.
 */
#include "PluginLoader.h"

#include "HostError.h"

namespace kestrune::host
{
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (! bundle.exists())
        throw failure ("no plug-in bundle at " + bundle.getFullPathName());

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    // The manager owns the format just added, so this reference is good only while formats lives.
    auto& vst3 = *formats.getFormat (0);

    if (! vst3.fileMightContainThisPluginType (bundle.getFullPathName()))
        throw failure (bundle.getFullPathName() + " is not a VST3 bundle (X.vst3)");

    juce::OwnedArray<juce::PluginDescription> found;
    vst3.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        throw failure ("could not load a plug-in from " + bundle.getFullPathName() +
                       ": the module did not load or declares no audio processor");

    juce::String error;
    auto instance = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        throw failure ("could not create " + found[0]->name + " from " + bundle.getFullPathName() +
                       (error.isEmpty() ? juce::String() : ": " + error));
    return instance;
}
} // namespace kestrune::host
