#include "KestrunePasquinProcessor.h"
#include "PasquinLayout.h"

// Saving, restoring and presets: the song, the profile and the palette travel as properties of the parameter tree.

namespace qel::pasquin
{
void KestrunePasquinProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock lock (guard); // the tree's song and settings properties are written under it
    ProcessorBase::getStateInformation (destination);
}

void KestrunePasquinProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (guard);
    ProcessorBase::setStateInformation (data, sizeInBytes);
}

void KestrunePasquinProcessor::stateRestored()
{
    document.restoreSongFromState();
    pasquinSettings.markSaved(); // a project's own setup does not become the default of new instances
}

void KestrunePasquinProcessor::applyStateTree (const juce::ValueTree& tree)
{
    const juce::ScopedLock lock (guard);
    auto copy = tree.createCopy();
    for (const auto* id : setupParameterIds)
    {
        auto child = copy.getChildWithProperty ("id", juce::String (id));
        if (! child.isValid())
        {
            child = juce::ValueTree ("PARAM");
            child.setProperty ("id", juce::String (id), nullptr);
            copy.appendChild (child, nullptr);
        }
        child.setProperty ("value", value (parameterState().getRawParameterValue (id)), nullptr);
    }

    const auto& current = parameterState().state;
    for (const auto& property : {PasquinSettings::synthProfileProperty, PasquinSettings::lanePaletteProperty})
    {
        if (current.hasProperty (property))
            copy.setProperty (property, current.getProperty (property), nullptr);
        else
            copy.removeProperty (property, nullptr);
    }

    const int root = document.song.root;
    installState (copy);
    document.restoreSongFromState();
    if (document.song.root != root)
    {
        document.song.root = root;
        document.commitSong();
    }
}
} // namespace qel::pasquin
