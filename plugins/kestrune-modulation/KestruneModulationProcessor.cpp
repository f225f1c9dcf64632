/*
 * Runs the modulation module through the base class's hooks: pullParameters takes the tempo and
 * pushes the parameters, beforeModule aligns the LFOs with the host's position, and afterModule
 * copies the module's readings into atomics for the editor. Within a block pullParameters has to
 * come before beforeModule, because it sets the blockTempo that both use. The tape recording is
 * decoded once, in the constructor, and if that succeeds it is handed to the Tape engine there and
 * again after a prepare.
 */
#include "KestruneModulationProcessor.h"

#include "FactoryPresetData.h"
#include "KestruneModulationWebEditor.h"
#include "shared/services/presets/FactoryPresetTable.h"

#include <algorithm>
#include <cmath>

namespace
{
qel::plugin::FactoryPresetTable modulationPresets()
{
    return qel::plugin::presetsByFileName ({FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
                                            FactoryPresetData::namedResourceListSize,
                                            FactoryPresetData::getNamedResource});
}
} // namespace

KestruneModulationProcessor::KestruneModulationProcessor()
    : SingleEngineProcessor ({"Kestrune Modulation", "kestrune-modulation"}, createParameterLayout(),
                             modulationPresets(), engineList(), module, qel::plugin::LatencyReport::whenChanged)
    , binding (parameterState(), {}, qel::fx::BandMixes::snapped)
{
    loadTapeNoiseSample();
    loadInitPreset();
}

KestruneModulationProcessor::~KestruneModulationProcessor() = default;

double KestruneModulationProcessor::updateHostTempo() noexcept
{
    constexpr double slowestBpm = 20.0, fastestBpm = 300.0;
    // Without a play head, a position or a finite tempo, the kept value stands. The finite test is
    // needed before the clamp, since std::clamp lets a NaN through. A host tempo of 400 is kept as
    // 300.
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
                keptTempo = *bpm;
    keptTempo = std::clamp (keptTempo, slowestBpm, fastestBpm);
    return keptTempo;
}

void KestruneModulationProcessor::pullParameters() noexcept
{
    blockTempo = updateHostTempo();
    binding.applyTo (module, ! bypassed, blockTempo);
}

void KestruneModulationProcessor::beforeModule (int numSamples) noexcept
{
    binding.syncToPlayHead (module, playHeadFollower, getPlayHead(), blockTempo, numSamples);
}

void KestruneModulationProcessor::afterModule() noexcept
{
    // Relaxed order is enough because no other data depends on these values; the editor may see
    // left and right from different blocks.
    constexpr auto relaxed = std::memory_order_relaxed;
    filterModLeft.store (module.filter().modLeft(), relaxed);
    filterModRight.store (module.filter().modRight(), relaxed);
    pitchSemitones.store (module.pitch().currentSemitones(), relaxed);
    pitchPhase.store (static_cast<float> (module.pitch().wavePhase()), relaxed);
}

void KestruneModulationProcessor::modulePrepared()
{
    // The first playing block after a prepare jumps the LFOs to the host's position instead of easing toward it.
    playHeadFollower.filterWasSynced = false;
    playHeadFollower.wasPlaying = false;
    // The list is empty when decoding failed.
    if (! tapeNoiseChannels.empty())
        handNoiseToTape();
}

void KestruneModulationProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The module fades itself to the dry signal rather than the output jumping to the input.
    bypassed = true;
    // pullParameters reads the flag during this call, so the module is switched off for this block
    // only.
    processBlock (buffer, midi);
    bypassed = false;
}

void KestruneModulationProcessor::loadTapeNoiseSample()
{
    if (! qel::tape_hiss::decodeNoiseRecording (qel::tape_hiss::embeddedWav(), tapeNoise))
        return; // the Tape engine then plays no hiss

    // The pointers lead into tapeNoise.samples, so that buffer must not be resized or replaced
    // while they are in use.
    for (int channel = 0; channel < tapeNoise.samples.getNumChannels(); ++channel)
        tapeNoiseChannels.push_back (tapeNoise.samples.getReadPointer (channel));
    handNoiseToTape();
}

void KestruneModulationProcessor::handNoiseToTape() noexcept
{
    auto& tape = module.tape();
    const double rate = tapeNoise.sampleRate > 0.0 ? tapeNoise.sampleRate : 44100.0;
    // At most two channels are offered. The pointer list and the samples are declared before
    // module and so are destroyed after it.
    tape.setNoiseRecording (tapeNoiseChannels.data(), std::min (static_cast<int> (tapeNoiseChannels.size()), 2),
                            tapeNoise.samples.getNumSamples(), rate);
    tape.updateNoiseSample();
    tape.updateSettings();
}

juce::AudioProcessorEditor* KestruneModulationProcessor::createEditor()
{
    return new KestruneModulationWebEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KestruneModulationProcessor();
}
