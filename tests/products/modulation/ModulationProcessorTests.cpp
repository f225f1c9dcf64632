/*
 * Checks the modulation processor as a host meets it: parameter order and texts, tempo limits,
 * bypass, readouts, latency and presets. The rendering tests set their parameters, call prepare,
 * then play a test signal through the harness. The sound is judged by measurement rather than by
 * stored renders: a tremolo by the period of its loudness, a bypass by its distance from the
 * delayed input, a hiss by its RMS. Tests that work on a processor build their own, so no setting
 * carries over from one test to the next.
 */
#include "plugins/kestrune-modulation/KestruneModulationProcessor.h"
#include "tests/products/SingleEffectHarness.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <cmath>

namespace kestrune::test
{
namespace
{
    using Modulation = SingleEffect<KestruneModulationProcessor>;

    /** The period in seconds of the strongest repetition of a signal's loudness, from the autocorrelation of its
        5 ms RMS envelope, searched between minSeconds and maxSeconds. */
    double envelopePeriod (const std::vector<float>& x, double sampleRate, double minSeconds, double maxSeconds)
    {
        // The hop is the resolution of the whole measurement; at 48 kHz it is 240 samples.
        const int hop = int (0.005 * sampleRate);
        std::vector<double> envelope;
        // A last, partial hop is dropped, so every envelope value averages the same number of
        // samples.
        for (size_t start = 0; start + size_t (hop) <= x.size(); start += size_t (hop))
            envelope.push_back (rms ({x.data() + start, size_t (hop)}));
        // The mean is taken out first. Otherwise the constant part of the loudness would dominate
        // every sum, and the shortest lag, which adds up the most products, would win.
        double mean = 0.0;
        for (auto e : envelope)
            mean += e / double (envelope.size());

        int bestLag = 0;
        double best = -1.0;
        // Lags count hops: a search from 0.1 s to 0.35 s tries about 20 to 70.
        for (int lag = int (minSeconds / 0.005); lag <= int (maxSeconds / 0.005); ++lag)
        {
            // The sum is not divided by its number of terms. Twice the true period has fewer
            // terms, so for a steady repetition it scores lower than the period itself.
            double sum = 0.0;
            for (size_t i = 0; i + size_t (lag) < envelope.size(); ++i)
                sum += (envelope[i] - mean) * (envelope[i + size_t (lag)] - mean);
            // The strict comparison keeps the shorter lag on a tie. Silence gives 0 for every lag
            // and so returns the lower end of the search.
            if (sum > best)
                best = sum, bestLag = lag;
        }
        return bestLag * 0.005;
    }
} // namespace

// The ids are compared as one vector, so a moved parameter fails as surely as a missing one. The
// list has 33 ids and the loops add 6 x 5 = 30, which makes 63.
TEST (ModulationLayout, HoldsTheSixtyThreeParametersInTheProductOrder)
{
    const Modulation modulation;
    std::vector<juce::String> expected{
        "on",           "engine",       "mix",         "tape.sat",      "tape.flutter", "tape.wear",   "tape.noise",
        "tape.stereo",  "trem.amount",  "trem.rate",   "trem.sync",     "trem.shape",   "trem.tube",   "chorus.rate",
        "chorus.depth", "chorus.phase", "phase.rate",  "phase.depth",   "filter.freq",  "filter.q",    "filter.range",
        "filter.time",  "filter.sync",  "filter.wave", "filter.stereo", "tone",         "trem.attack", "level",
        "pitch.high",   "pitch.low",    "pitch.link",  "pitch.wave",    "pitch.rate"};
    // All five controls of one prefix come before the next prefix: "tape.band.lo" to
    // "tape.split.hi", then "trem.band.lo".
    for (const char* prefix : {"tape.", "trem.", "chorus.", "phase.", "filter.", "pitch."})
        for (const char* control : {"band.lo", "band.mid", "band.hi", "split.lo", "split.hi"})
            expected.push_back (juce::String (prefix) + control);
    EXPECT_EQ (modulation.parameterIds(), expected);

    // Nothing has been set yet, so these texts are those of the default values.
    EXPECT_EQ (modulation.parameter ("engine").getCurrentValueAsText(), "Tremolo");
    EXPECT_EQ (modulation.parameter ("trem.attack").getName (64), "Tremolo Attack");
    EXPECT_EQ (modulation.parameter ("pitch.rate").getCurrentValueAsText(), "1 Bar");
    EXPECT_EQ (modulation.parameter ("trem.rate").getCurrentValueAsText(), "1/4T");
    EXPECT_EQ (modulation.parameter ("tape.band.lo").getName (64), "Tape Low Band Mix");
}

TEST (ModulationProcessor, AHostTempoAboveThreeHundredIsHeldAtThreeHundred)
{
    // A synced quarter-note tremolo at 400 BPM runs with the period of 300 BPM: 60 / 300 = 0.2 s (0.15 s unheld).
    Modulation modulation;
    TempoOnlyPlayHead playHead;
    playHead.bpm = 400.0;
    modulation.processor->setPlayHead (&playHead);
    modulation.set ("trem.sync", 1.0f);
    modulation.set ("trem.rate", 6.0f / 14.0f); // division row 8, "1/4"
    modulation.set ("trem.amount", 100.0f);
    modulation.set ("mix", 100.0f);
    // A wrong division row would give the measured period another meaning, so the test stops here
    // if the text differs.
    ASSERT_EQ (modulation.parameter ("trem.rate").getCurrentValueAsText(), "1/4");
    modulation.prepare();

    // Three seconds hold 15 periods of 0.2 s, or about 600 envelope values.
    const auto output =
        modulation.render (sine (1000.0, Modulation::sampleRate, int (3 * Modulation::sampleRate))).first;
    // The range takes in both 0.2 s and the unheld 0.15 s but leaves out 0.4 s, the double period.
    // The tolerance of 0.006 s allows an error of one 5 ms hop and no more.
    EXPECT_NEAR (envelopePeriod (output, Modulation::sampleRate, 0.1, 0.35), 0.2, 0.006);
    EXPECT_DOUBLE_EQ (modulation.processor->updateHostTempo(), 300.0);

    playHead.bpm = std::numeric_limits<double>::quiet_NaN(); // ignored: the last tempo stays
    EXPECT_DOUBLE_EQ (modulation.processor->updateHostTempo(), 300.0);
    // The lower limit: 5 BPM is raised to 20.
    playHead.bpm = 5.0;
    EXPECT_DOUBLE_EQ (modulation.processor->updateHostTempo(), 20.0);
    // The play head is declared after the processor and is therefore destroyed first; detaching it
    // keeps the processor from holding a pointer to a dead object.
    modulation.processor->setPlayHead (nullptr);
}

TEST (ModulationProcessor, TheHostsBypassFadesTheEffectOutInsteadOfCuttingIt)
{
    Modulation modulation;
    modulation.set ("mix", 100.0f);
    modulation.set ("trem.amount", 100.0f);
    modulation.set ("trem.rate", 1.0f); // 10 ms: the tremolo moves the level within every few blocks
    modulation.prepare();
    // Read after prepare, because the latency is reported anew at each one.
    const auto latency = size_t (modulation.processor->getLatencySamples());

    // One continuous sine: first played through the effect, then with the host's bypass on.
    constexpr size_t playing = 8 * Modulation::blockSize, bypassing = 32 * Modulation::blockSize;
    const auto input = sine (500.0, Modulation::sampleRate, int (playing + bypassing));
    // Both parts are cut from one sine, so its phase runs on across the switch and a jump in the
    // output cannot come from the input.
    std::vector<float> first (input.begin(), input.begin() + long (playing)),
        second (input.begin() + long (playing), input.end());
    auto firstRight = first, secondRight = second;
    // The buffers are processed in place: from here on they hold the output, and only input still
    // has the dry signal.
    modulation.run (first, firstRight);
    modulation.run (second, secondRight, true);

    // How far the output is from the input (as the module's latency delays it) over a stretch of the bypass.
    const auto deviation = [&] (size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
        {
            // Sample i of the second part is sample playing + i of the whole input, and the module
            // delays it by latency. Samples from before the start of the input count as silence.
            const double dry = playing + i >= latency ? input[playing + i - latency] : 0.0;
            sum += (second[i] - dry) * (second[i] - dry);
        }
        return std::sqrt (sum / double (to - from));
    };
    const double level = rms (input);
    // The two limits together describe a fade: a hard cut would already match the input in the
    // first 64 samples, and an effect that stayed on would miss the limit of a thousandth over the
    // last 2048.
    EXPECT_GT (deviation (0, 64), 0.1 * level);                                // still the effect at first
    EXPECT_LT (deviation (second.size() - 2048, second.size()), 1e-3 * level); // then the input, as it came in
    EXPECT_FLOAT_EQ (modulation.value ("on"), 1.0f); // the bypass is the host's, not the user's switch
}

// The readouts are atomics that hold values once the render is over. With the link off, the high
// and low settings of 12 and 0 semitones bound the published shift.
TEST (ModulationProcessor, PublishesTheFilterAndPitchModulationAfterEachBlock)
{
    Modulation modulation;
    modulation.set ("engine", 5.0f);
    modulation.set ("pitch.link", 0.0f);
    modulation.set ("pitch.high", 12.0f);
    modulation.set ("pitch.low", 0.0f);
    modulation.set ("pitch.rate", 0.0f); // a sixteenth: the shift sweeps within the render
    modulation.set ("filter.range", 100.0f);
    modulation.prepare();
    modulation.feed (sine (220.0, Modulation::sampleRate, int (0.4 * Modulation::sampleRate)));

    EXPECT_NE (modulation.processor->filterModLeft.load(), 0.0f);
    EXPECT_GT (modulation.processor->pitchSemitones.load(), 0.0f);
    EXPECT_LE (modulation.processor->pitchSemitones.load(), 12.0f);
    // The phase lies in a half-open range: 0 may occur, 1 may not.
    EXPECT_GE (modulation.processor->pitchPhase.load(), 0.0f);
    EXPECT_LT (modulation.processor->pitchPhase.load(), 1.0f);
}

TEST (ModulationProcessor, PlaysTheEmbeddedTapeHissAtAnyRate)
{
    // With nothing at the input, what the Tape engine adds is the recording's hiss.
    for (const double rate : {44100.0, 96000.0})
    {
        Modulation modulation;
        modulation.set ("engine", 0.0f);
        modulation.set ("mix", 100.0f);
        modulation.set ("tape.noise", 100.0f);
        modulation.prepare (rate);
        const auto output = modulation.render (silence (int (rate))).first;
        EXPECT_TRUE (allFinite (output));
        // Only the second half is measured, so a short sound at the start alone would not pass.
        EXPECT_GT (rms ({output.data() + output.size() / 2, output.size() / 2}), 1e-4) << rate;
    }
}

TEST (ModulationProcessor, ReportsItsModulesLatencyAtEachPrepare)
{
    Modulation modulation;
    // The first rate comes back at the end on the same processor, so a latency left over from 96
    // kHz would show.
    for (const double rate : {44100.0, 96000.0, 44100.0})
    {
        modulation.prepare (rate);
        EXPECT_EQ (modulation.processor->getLatencySamples(), modulation.processor->getModule().getLatencySamples());
    }
}

TEST (ModulationPresets, AllTwentyFiveAreCompleteAndInitRestoresTheTapeNoise)
{
    const Modulation modulation;
    expectCompleteNeutralPresets (modulation, 25);

    auto& store = modulation.processor->presetStore();
    // This preset moves the values away from those of "Init"; without it, the zeros below could
    // simply be the untouched defaults.
    ASSERT_TRUE (store.load (qel::plugin::PresetKind::factory, "Arp Steps"));
    EXPECT_FLOAT_EQ (modulation.value ("tape.noise"), 50.0f);
    EXPECT_FLOAT_EQ (modulation.value ("pitch.wave"), 15.0f);
    ASSERT_TRUE (store.load (qel::plugin::PresetKind::factory, "Init"));
    EXPECT_FLOAT_EQ (modulation.value ("tape.noise"), 0.0f);
    EXPECT_FLOAT_EQ (modulation.value ("pitch.wave"), 0.0f);
    EXPECT_FLOAT_EQ (modulation.value ("pitch.link"), 1.0f);
    EXPECT_FLOAT_EQ (modulation.value ("engine"), 1.0f);
}
TEST (ModulationProcessor, EveryEngineRunsAnyBlockFinitelyWithoutAllocating)
{
    expectFiniteBlocksWithoutAllocation<KestruneModulationProcessor> (6);
}
} // namespace kestrune::test
