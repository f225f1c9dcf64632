#include "MidiExport.h"
#include "plugins/kestrune-pasquin/processor/KestrunePasquinProcessor.h"

// The processor's side of the export: what would play now, rendered and written into the product's "MIDI" folder.

namespace qel::pasquin
{
juce::File KestrunePasquinProcessor::midiFolder() const
{
    return productFolder == juce::File() ? juce::File() : productFolder.getChildFile ("MIDI");
}

juce::File KestrunePasquinProcessor::exportMidiFile()
{
    if (! edition.midiExport)
        return {};

    const juce::ScopedLock lock (guard);
    // What playback would send from position 0: Run on, no closed gate, the keys held now, the Pattern parameter's
    // pattern rather than a pending key switch.
    auto settings = makePlaySettings();
    settings.run = true;
    settings.gateClosed = false;
    settings.transpose += position.publishedTranspose.load();

    const int bars = clipBars();
    const auto seed = static_cast<std::uint32_t> (juce::Random::getSystemRandom().nextInt());
    const auto clip = renderClip (document.song, settings, bars, seed);
    const auto name = clipName (presetStore().currentPresetName(), settings.chainCount,
                                choiceIndex (value (pattern), numPatterns - 1));
    return writeMidiFile (buildMidiFile (clip, bars, name, position.publishedBpm.load()), midiFolder(), name);
}
} // namespace qel::pasquin
