/*
 * Carries state between the host's binary chunk, the parameter tree and the preset store. Saved
 * states and, through the hook set in the constructor, loaded presets meet in installState, which
 * replaces the tree under treeGuard with the restoring flag raised. Only saved states also carry
 * the selection, the face and the product's own children.
 */
#include "ProcessorBase.h"

#include "shared/services/state/StateDocument.h"

namespace qel::plugin
{
namespace
{
    bool isMonoOrStereo (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    }
} // namespace

juce::AudioProcessor::BusesProperties ProcessorBase::busesFor (ProcessorKind kind)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    if (kind == ProcessorKind::midiGenerator)
        return BusesProperties().withOutput ("Output", stereo, true);
    return BusesProperties().withInput ("Input", stereo, true).withOutput ("Output", stereo, true);
}

// The base class reads the kind before the identity is moved into its member; after that only the
// member may be used. The store keeps a reference to parameters, which must therefore be declared
// before it.
ProcessorBase::ProcessorBase (ProductIdentity productIdentity,
                              juce::AudioProcessorValueTreeState::ParameterLayout layout,
                              FactoryPresetTable factoryPresets, juce::File maker)
    : juce::AudioProcessor (busesFor (productIdentity.kind))
    , identity (std::move (productIdentity))
    , parameters (*this, nullptr, "PARAMETERS", std::move (layout))
    , presets (parameters, identity.name, std::move (factoryPresets), std::move (maker))
    , stateTag (parameters.state.getType().toString())
{
    presets.applyLoadedState = [this] (const juce::ValueTree& tree) { installState (tree); };
}

ProcessorBase::~ProcessorBase() = default;

bool ProcessorBase::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto out = layout.getMainOutputChannelSet();
    if (identity.kind == ProcessorKind::midiGenerator)
    {
        // A generator may have its output disabled, as it can deliver MIDI alone, but any input is
        // refused.
        if (layout.getMainInputChannelSet().size() > 0)
            return false;
        return out.isDisabled() || isMonoOrStereo (out);
    }

    const auto in = layout.getMainInputChannelSet();
    if (! isMonoOrStereo (in) || ! isMonoOrStereo (out))
        return false;
    // Leaves mono to mono, mono to stereo and stereo to stereo.
    return ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}

void ProcessorBase::loadInitPreset()
{
    if (createdByWrapper() && presets.hasFactoryPreset ("Init"))
        presets.load (PresetKind::factory, "Init");
}

void ProcessorBase::installState (const juce::ValueTree& tree)
{
    // setStateInformation already holds this lock, which is re-entrant; a preset load takes it
    // here for the first time.
    const juce::ScopedLock lock (treeGuard);
    restoring.exchange (true);
    parameters.replaceState (migrateState (tree));
    stateReplaced();
    // Lowered before stateInstalled, so parameter changes made in that hook count as ordinary ones
    // for listeners.
    restoring.exchange (false);
    stateInstalled();
}

void ProcessorBase::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock lock (treeGuard);
    const auto xml = copyStateWithVersion (parameters).createXml();
    if (xml == nullptr)
        return;
    presets.saveSelectionTo (*xml);
    face.saveTo (*xml);
    addStateChildren (*xml);
    copyXmlToBinary (*xml, destination);
}

void ProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    const auto root = readStateChunk (data, sizeInBytes);
    // Both refusals come before the lock and before any hook, so a bad chunk leaves everything as
    // it was.
    if (root == nullptr || ! root->hasTagName (stateTag))
        return;

    const juce::ScopedLock lock (treeGuard);
    // These three calls must precede fromXml: the product's children and the selection attributes
    // are taken off the root first, or they would end up in the parameter tree.
    takeStateChildren (*root);
    presets.restoreSelectionFrom (*root);
    face.restoreFrom (*root);
    // Only saved states keep the live value of an absent parameter. Presets reach installState
    // without this step, so a preset's result does not depend on what was set before.
    installState (withAbsentParametersKept (restoreParameterValues (juce::ValueTree::fromXml (*root), parameters)));
    stateRestored();
}

juce::ValueTree ProcessorBase::withAbsentParametersKept (juce::ValueTree tree) const
{
    // A saved state that lacks a parameter (one written before the parameter existed, say) leaves it as it is,
    // rather than letting the framework put it back to its default.
    for (auto* parameter : getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            {
                juce::ValueTree kept ("PARAM");
                kept.setProperty ("id", ranged->getParameterID(), nullptr);
                // getValue is normalised, while the tree stores values in the parameter's own
                // range. In a linear range from 0 to 20, a live 0.25 is stored as 5.
                kept.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
                // A ValueTree is a handle to shared data, so the caller's tree gains this child
                // too.
                tree.appendChild (kept, nullptr);
            }
    return tree;
}

void ProcessorBase::addStateChildren (juce::XmlElement&) {}
void ProcessorBase::takeStateChildren (juce::XmlElement&) {}
juce::ValueTree ProcessorBase::migrateState (const juce::ValueTree& tree)
{
    return tree;
}
void ProcessorBase::stateReplaced() {}
void ProcessorBase::stateInstalled() {}
void ProcessorBase::stateRestored() {}
} // namespace qel::plugin
