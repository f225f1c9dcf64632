/*
 * Turns modulation parameters into the units the engines run on: seconds, samples, cycles per
 * sample, semitones and unit fractions. applyTo pushes the shared controls and then writes
 * straight into the fields of all six engines. Tremolo, filter and pitch also depend on the tempo,
 * which passes through usableTempo wherever it is used, so that periods and play-head sync agree
 * on it. The filter and pitch conversions read the module's sample rate, which must therefore be
 * set before the first push.
 */
#include "shared/engines/parameters/ModulationBinding.h"

#include "shared/engines/modulation/ModulationModule.h"
#include "shared/engines/modulation/PitchWaves.h"
#include "shared/engines/parameters/TempoDivisions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel::fx
{
namespace
{
    // Keeps the tremolo and filter periods above zero. The filter divides by its period: at 48 kHz
    // this floor is 4.8 samples, an increment of about 0.21 cycles per sample.
    constexpr float shortestPeriodSeconds = 0.0001f;
    constexpr double secondsPerMinute = 60.0;

    /** The tempo the synced periods follow: the host's, kept within 20..300 BPM as the processors keep it; 120 BPM
        when it is not a number or infinite. */
    [[nodiscard]] double usableTempo (double tempoBpm) noexcept
    {
        constexpr double slowestBpm = 20.0, fastestBpm = 300.0, fallbackBpm = 120.0;
        // The finite check comes first because std::clamp would hand a NaN straight back.
        return std::isfinite (tempoBpm) ? std::clamp (tempoBpm, slowestBpm, fastestBpm) : fallbackBpm;
    }

    /** Seconds of a synced period of the given beats. */
    [[nodiscard]] float syncedPeriodSeconds (float beats, double tempoBpm) noexcept
    {
        // One beat at 120 BPM lasts 0.5 s. Four beats at 10 BPM are timed at 20 BPM and last 12 s.
        return static_cast<float> (beats * secondsPerMinute / usableTempo (tempoBpm));
    }

    // The Filter wave choices "Triangle", "Ramp", "Square" as the engine's LFO shape values.
    constexpr std::array filterWaveShapes{0.5f, 0.25f, 1.0f};
} // namespace

ModulationBinding::ModulationBinding (const juce::AudioProcessorValueTreeState& state, const ParameterNaming& naming,
                                      BandMixes mixes)
    : common (state, modulationFamily, naming, mixes)
{
    const auto bind = [&state, &naming] (const char* id) { return bindRawValue (state, naming.identifierPrefix + id); };

    // Each group is filled by position and must list its identifiers in the member order of its
    // struct in the header.
    tape = {bind ("tape.sat"), bind ("tape.flutter"), bind ("tape.wear"), bind ("tape.noise"), bind ("tape.stereo")};
    tremolo = {bind ("trem.amount"), bind ("trem.rate"), bind ("trem.sync"),
               bind ("trem.shape"),  bind ("trem.tube"), bind ("trem.attack")};
    chorus = {bind ("chorus.rate"), bind ("chorus.depth"), bind ("chorus.phase")};
    phaser = {bind ("phase.rate"), bind ("phase.depth")};
    filter = {bind ("filter.freq"), bind ("filter.q"),    bind ("filter.range"), bind ("filter.time"),
              bind ("filter.sync"), bind ("filter.wave"), bind ("filter.stereo")};
    pitch = {bind ("pitch.high"), bind ("pitch.low"), bind ("pitch.link"), bind ("pitch.wave"), bind ("pitch.rate")};
}

void ModulationBinding::applyTo (ModulationModule& module, bool sounding, double tempoBpm) const noexcept
{
    common.applyTo (module, sounding);

    // Every engine hears its settings each block: all six run and keep their LFOs turning whichever is selected.
    applyToTape (module);
    applyToTremolo (module, tempoBpm);
    applyToChorusAndPhaser (module);
    applyToFilter (module, tempoBpm);
    applyToPitch (module, tempoBpm);
}

void ModulationBinding::applyToTape (ModulationModule& module) const noexcept
{
    auto& engine = module.tape();
    engine.saturation = raw::unitPercent (tape.saturation);
    engine.flutter = raw::unitPercent (tape.flutter);
    engine.wear = raw::unitPercent (tape.wear);
    engine.noise = raw::unitPercent (tape.noise);
    engine.stereo = raw::isOn (tape.stereo) ? 1.0f : 0.0f;
}

void ModulationBinding::applyToTremolo (ModulationModule& module, double tempoBpm) const noexcept
{
    constexpr float longestAttackSeconds = 4.0f;
    const float rate = raw::read (tremolo.rate);
    // The same knob position is read as a beat division or as a free period. The free reading is
    // scaled by 0.001 to give seconds, like the synced one.
    const float period = raw::isOn (tremolo.sync) ? syncedPeriodSeconds (divisionBeats (rate), tempoBpm)
                                                  : periodFromNormalised (tremoloRateRange, rate) * 0.001f;
    const float attack = raw::read (tremolo.attack);

    auto& engine = module.tremolo();
    engine.period = std::max (period, shortestPeriodSeconds);
    engine.amount = raw::unitPercent (tremolo.amount);
    engine.shape = raw::unitPercent (tremolo.shape);
    engine.tube = raw::unitPercent (tremolo.tube);
    // A negative, NaN or infinite attack becomes 0, and anything above 4 s is held at 4.
    engine.attack = std::isfinite (attack) && attack > 0.0f ? std::min (attack, longestAttackSeconds) : 0.0f;
}

void ModulationBinding::applyToChorusAndPhaser (ModulationModule& module) const noexcept
{
    constexpr float deepestChorusMs = 5.0f, widestChorusLead = 0.33f, widestPhaseDegrees = 180.0f;

    auto& voices = module.chorus();
    voices.rate = raw::clamped (chorus.rate, 0.05f, 8.0f);
    voices.depth = raw::unitPercent (chorus.depth) * deepestChorusMs;
    // Degrees become a fraction of the widest lead: 110 degrees give 110 / 180 * 0.33, about 0.2.
    voices.phase = raw::clamped (chorus.phase, 0.0f, widestPhaseDegrees) / widestPhaseDegrees * widestChorusLead;

    auto& sweep = module.phaser();
    sweep.rate = raw::clamped (phaser.rate, 0.03f, 8.0f);
    sweep.depth = raw::unitPercent (phaser.depth);
}

void ModulationBinding::applyToFilter (ModulationModule& module, double tempoBpm) const noexcept
{
    // A higher time position means a longer period, so both readings take the falling side of the position.
    const float falling = 1.0f - raw::clamped (filter.time, 0.0f, 1.0f);
    const float period = raw::isOn (filter.sync) ? syncedPeriodSeconds (divisionBeats (falling), tempoBpm)
                                                 : periodFromNormalised (filterTimeRange, falling) * 0.001f;

    // 200 Hz to 1600 Hz along the curve of the frequency's value text; Q 1.8 to 10.
    constexpr float lowestCentreHz = 200.0f, centreSpan = 8.0f, centreCurve = 0.8f;
    constexpr float lowestQ = 1.8f, qSpan = 10.0f / 1.8f;

    auto& engine = module.filter();
    engine.stereo = raw::isOn (filter.stereo);
    // The index limit comes from the table's size, so it follows when a shape is added. The table
    // order must match familyRows::filterWaves, whose index the parameter stores.
    engine.wave = filterWaveShapes[static_cast<std::size_t> (
        raw::choiceIndex (filter.wave, static_cast<int> (filterWaveShapes.size()) - 1))];
    engine.range = raw::unitPercent (filter.range);
    // Exponential, so equal knob steps multiply Q equally: 50 percent gives 1.8 * sqrt(5.56),
    // about 4.24.
    engine.q = lowestQ * std::pow (qSpan, raw::unitPercent (filter.q));
    engine.centre = lowestCentreHz * std::pow (centreSpan, std::pow (raw::unitPercent (filter.frequency), centreCurve));
    // Cycles per sample: a period of 0.5 s at 48 kHz gives 1 / 24000.
    engine.increment = 1.0 / (static_cast<double> (std::max (period, shortestPeriodSeconds)) * module.getSampleRate());
}

void ModulationBinding::applyToPitch (ModulationModule& module, double tempoBpm) const noexcept
{
    constexpr float idleWithinSemitones = 0.01f, widest = 24.0f;           // semitones
    // The last rate index has to stay in step with the eight entries of familyRows::pitchRates.
    constexpr int lastWave = modulation::pitchWaveCount - 1, lastRate = 7; // "8 Bars"

    const float high = raw::clamped (pitch.high, -widest, widest);
    // While linked, low copies the clamped high and its own knob is ignored, so the two compare
    // exactly equal in the idle test below.
    const float low = raw::isOn (pitch.link) ? high : raw::clamped (pitch.low, -widest, widest);

    auto& engine = module.pitch();
    engine.high = high;
    engine.low = low;
    engine.wave = raw::choiceIndex (pitch.wave, lastWave);
    const double beats = ModulationModule::pitchRateBeats (raw::choiceIndex (pitch.rate, lastRate));
    // This period is in samples, not seconds: 4 beats at 120 BPM and 48 kHz make 96000. The floor
    // of 1 keeps it from reaching zero.
    engine.period = std::max (beats * secondsPerMinute / usableTempo (tempoBpm) * module.getSampleRate(), 1.0);

    // Idle needs equal voices as well as a tiny shift: 0.005 on both counts as idle, while 0 and
    // 0.005 do not.
    module.pitchIdle = low == high && std::abs (high) < idleWithinSemitones;
}

void ModulationBinding::syncToPlayHead (ModulationModule& module, PlayHeadSyncState& state,
                                        juce::AudioPlayHead* playHead, double tempoBpm, int numSamples) const noexcept
{
    // The filter time is passed unflipped, unlike the value applyToFilter uses for its period.
    module.syncToPlayHead (state, playHead, raw::read (filter.time), raw::isOn (filter.sync), raw::read (tremolo.rate),
                           raw::isOn (tremolo.sync), raw::choiceIndex (pitch.rate), usableTempo (tempoBpm),
                           module.getSampleRate(), numSamples);
}
} // namespace qel::fx
