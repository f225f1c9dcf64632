/*
 * Routes preparation, reset and processing to one of six effect engines by index, and ties their
 * LFOs to the host's transport. syncToPlayHead belongs before the block's processing: it moves the
 * filter and pitch phases directly and fills the tremolo's sync record, which processEngine passes
 * on. An index outside the known engines resets nothing and passes the input through.
 */
#include "shared/engines/modulation/ModulationModule.h"

#include "shared/engines/modulation/BeatLock.h"
#include "shared/engines/parameters/TempoDivisions.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr std::array<double, 8> pitchRateTable{0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
    // Lower bound for the divisors below, so that a division of 0 beats cannot divide by zero.
    constexpr double shortestDivisionBeats = 0.0001;

    /** The host's quarter-note position when it gives a finite one. */
    struct HostPosition
    {
        bool usable = false;
        bool playing = false;
        double ppq = 0.0;
    };

    HostPosition readPosition (juce::AudioPlayHead* playHead) noexcept
    {
        HostPosition host;
        if (playHead == nullptr)
            return host;
        const auto position = playHead->getPosition();
        if (! position.hasValue())
            return host;
        // Set before the position is checked, so playing can be true while usable is false;
        // locking needs both.
        host.playing = position->getIsPlaying();
        if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        {
            host.usable = true;
            host.ppq = *ppq;
        }
        return host;
    }
} // namespace

double ModulationModule::pitchRateBeats (int rateIndex) noexcept
{
    // Index 2 gives 1 beat, -3 gives 0.25 and 99 gives 32.
    return pitchRateTable[static_cast<size_t> (std::clamp (rateIndex, 0, int (pitchRateTable.size()) - 1))];
}

bool ModulationModule::usesDryWetMix (int engine) const noexcept
{
    if (engine == tapeEngine)
        return false;
    // Depends on pitchIdle, so the answer can change from one block to the next.
    if (engine == pitchEngine)
        return ! pitchIdle;
    return true;
}

int ModulationModule::latencySamples (int engine) const noexcept
{
    return engine == tapeEngine ? tapeUnit.getLatencySamples() : 0;
}

void ModulationModule::prepareEngines (double sampleRate, int /*blockSize*/)
{
    tapeUnit.prepare (sampleRate);
    tremoloUnit.prepare (sampleRate);
    chorusUnit.prepare (sampleRate);
    phaserUnit.prepare (sampleRate);
    filterUnit.prepare (sampleRate);
    pitchUnit.prepare (sampleRate);
}

void ModulationModule::resetEngine (int engine) noexcept
{
    switch (engine)
    {
    case tapeEngine:
        tapeUnit.reset();
        break;
    case tremoloEngine:
        tremoloUnit.reset();
        break;
    case chorusEngine:
        chorusUnit.reset();
        break;
    case phaserEngine:
        phaserUnit.reset();
        break;
    case filterEngine:
        filterUnit.reset();
        break;
    case pitchEngine:
        pitchUnit.reset();
        break;
    default:
        break;
    }
}

void ModulationModule::processEngine (int engine, const juce::AudioBuffer<float>& input,
                                      juce::AudioBuffer<float>& output, int numChannels, int numSamples) noexcept
{
    const float* inLeft = input.getReadPointer (0);
    // A single channel is fed to both sides. The output needs two channels in either case, since
    // its second one is written even for mono input.
    const float* inRight = numChannels >= 2 ? input.getReadPointer (1) : inLeft;
    float* outLeft = output.getWritePointer (0);
    float* outRight = output.getWritePointer (1);

    // For the engines that work in place; chorus, phaser and pitch read the input themselves and
    // need no copy.
    const auto copyInputs = [&]
    {
        std::copy_n (inLeft, numSamples, outLeft);
        std::copy_n (inRight, numSamples, outRight);
    };

    switch (engine)
    {
    case tapeEngine:
        copyInputs();
        tapeUnit.process (outLeft, outRight, numSamples);
        break;
    case tremoloEngine:
        copyInputs();
        tremoloUnit.process (outLeft, outRight, numSamples, tremoloSync);
        break;
    case chorusEngine:
        chorusUnit.process (inLeft, inRight, outLeft, outRight, numSamples);
        break;
    case phaserEngine:
        phaserUnit.process (inLeft, inRight, outLeft, outRight, numSamples);
        break;
    case filterEngine:
        copyInputs();
        filterUnit.process (outLeft, outRight, numSamples);
        break;
    case pitchEngine:
        // Engines also run while not selected, so the index being processed does not tell whether
        // Pitch is the chosen one.
        pitchUnit.pitchIsCurrent = getCurrentEngine() == pitchEngine;
        pitchUnit.process (inLeft, inRight, outLeft, outRight, numSamples);
        break;
    default:
        copyInputs();
        break;
    }
}

void ModulationModule::syncToPlayHead (PlayHeadSyncState& state, juce::AudioPlayHead* playHead, float filterTime,
                                       bool filterSync, float tremoloRate, bool tremoloSyncOn, int pitchRateIndex,
                                       double bpm, double sampleRate, int numSamples) noexcept
{
    const auto host = readPosition (playHead);
    const bool locked = host.usable && host.playing;
    // At 120 bpm and 48 kHz this is about 0.0000417 beats per sample, or 0.0213 beats for a block
    // of 512.
    const double beatsPerSample = bpm / (sampleRate * 60.0);

    if (filterSync && locked)
    {
        // The control runs opposite to the argument of divisionBeats, hence the 1 - x.
        const double division = divisionBeats (1.0f - std::clamp (filterTime, 0.0f, 1.0f));
        // Counted in cycles from the host's position 0, whole cycles included: beat 6 with a
        // division of 4 beats gives 1.5.
        const double target = host.ppq / std::max (division, shortestDivisionBeats);
        if (std::isfinite (target))
        {
            // Compares with what the previous block left in state, so the fields may only be
            // updated after this call.
            const bool jump =
                beat_lock::shouldJump (state.wasPlaying, state.filterWasSynced, host.ppq, state.predictedPosition);
            filterUnit.setLfoPhase (beat_lock::follow (filterUnit.lfoPhase(), target, jump));
        }
        state.predictedPosition = host.ppq + numSamples * beatsPerSample;
        state.filterWasSynced = true;
    }
    else
    {
        // Makes the next locked block count as newly synced.
        state.filterWasSynced = false;
    }
    state.wasPlaying = host.playing;

    // Pitch has no sync switch here: it follows the host whenever that plays with a usable
    // position.
    if (locked)
    {
        // Set the phase that the wave will have at the engine's next shift update, a countdown from now.
        const double cycles = host.ppq / pitchRateBeats (pitchRateIndex) +
                              std::max (pitchUnit.updateCountdown(), 0) / std::max (pitchUnit.period, 1.0);
        // Beat 5 at 2 beats per cycle is 2.5 cycles; a countdown of 100 in a period of 1000 adds
        // 0.1, and the phase set is 0.6.
        pitchUnit.setWavePhase (beat_lock::fractionalPart (cycles));
    }

    // Written in every block, locked or not, so the tremolo does not work from an old position.
    tremoloSync.synced = tremoloSyncOn && locked;
    tremoloSync.playing = host.playing;
    tremoloSync.ppqPosition = host.usable ? host.ppq : 0.0;
    // The inverse of the division: half a beat gives 2 cycles per beat.
    tremoloSync.cyclesPerBeat = 1.0 / std::max (double (divisionBeats (tremoloRate)), shortestDivisionBeats);
    tremoloSync.beatsPerSample = beatsPerSample;
}
} // namespace qel::fx
