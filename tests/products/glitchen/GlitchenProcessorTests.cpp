/*
 * Checks the Glitchen processor from the outside: its parameter list and value texts, the audio it
 * puts out, its factory presets and its saved state. A typical test builds its own harness object,
 * sets parameters by id, calls prepare where sound is to be rendered, and compares what comes
 * back. Audio is processed in place, so the tests keep the input and hand over copies. Signals are
 * compared with a small tolerance where rounding may occur and exactly where samples must stay
 * untouched.
 */
#include "plugins/kestrune-glitchen/KestruneGlitchenProcessor.h"
#include "tests/products/SingleEffectHarness.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <cmath>

namespace kestrune::test
{
namespace
{
    using Glitchen = SingleEffect<KestruneGlitchenProcessor>;

    /** The largest sample difference between two signals over [from, to). */
    double largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
    {
        // Starts at zero, so an empty range counts as equal. The indexing is unchecked: `to` must
        // not exceed the length of either vector.
        double largest = 0.0;
        for (size_t i = from; i < to; ++i)
            largest = std::max (largest, double (std::abs (a[i] - b[i])));
        return largest;
    }
} // namespace

TEST (GlitchenLayout, HoldsTheFiftyTwoParametersInTheProductOrder)
{
    const Glitchen glitchen;
    const std::vector<juce::String> expected{"on",
                                             "engine",
                                             "mix",
                                             "crush.bits",
                                             "crush.rate",
                                             "crush.lp",
                                             "crush.jitter",
                                             "ring.freq",
                                             "ring.tweak",
                                             "ring.lp",
                                             "ring.rect",
                                             "ring.mode",
                                             "rust.grind",
                                             "rust.mode",
                                             "amp.drive",
                                             "amp.mids",
                                             "amp.bit",
                                             "amp.tone",
                                             "tone",
                                             "cmp.sensitivity",
                                             "cmp.ratio",
                                             "cmp.attack",
                                             "cmp.release",
                                             "cmp.gain",
                                             "cmp.scfilter",
                                             "cmp.automakeup",
                                             "level",
                                             "ring.band.lo",
                                             "ring.band.mid",
                                             "ring.band.hi",
                                             "ring.split.lo",
                                             "ring.split.hi",
                                             "crush.band.lo",
                                             "crush.band.mid",
                                             "crush.band.hi",
                                             "crush.split.lo",
                                             "crush.split.hi",
                                             "rust.band.lo",
                                             "rust.band.mid",
                                             "rust.band.hi",
                                             "rust.split.lo",
                                             "rust.split.hi",
                                             "amp.band.lo",
                                             "amp.band.mid",
                                             "amp.band.hi",
                                             "amp.split.lo",
                                             "amp.split.hi",
                                             "cmp.band.lo",
                                             "cmp.band.mid",
                                             "cmp.band.hi",
                                             "cmp.split.lo",
                                             "cmp.split.hi"};
    // Compares whole vectors, so a swapped, missing or extra id fails just as a renamed one does.
    EXPECT_EQ (glitchen.parameterIds(), expected);

    // The shown name does not mirror the id: the amp prefix reads as Drive here, and cmp.gain as
    // Makeup.
    EXPECT_EQ (glitchen.parameter ("amp.bit").getName (64), "Drive Bit");
    EXPECT_EQ (glitchen.parameter ("cmp.gain").getName (64), "Comp Makeup");
    EXPECT_EQ (glitchen.parameter ("ring.split.hi").getName (64), "Ring Mod Mid/High Split");
    EXPECT_EQ (glitchen.parameter ("engine").getCurrentValueAsText(), "Ring Mod");
}

TEST (GlitchenLayout, KnobTextsStateWhatTheEnginesDoAtTheEnds)
{
    const Glitchen glitchen;
    // The crush.rate text assumes 48 kHz, not the harness rate: 48000 / 16 = 3000 Hz, where 44100
    // / 16 would be about 2756 Hz.
    const struct
    {
        const char* id;
        float value;
        const char* text;
    } cases[] = {
        {"crush.rate", 0.0f, "Off"},    {"crush.rate", 100.0f, "3.0 kHz"}, // hold 1, hold 16 at 48 kHz
        {"crush.bits", 0.0f, "16 bit"}, {"crush.bits", 100.0f, "4 bit"},   {"crush.lp", 100.0f, "Off"},
        {"crush.lp", 0.0f, "400 Hz"},   {"amp.bit", 0.0f, "Off"},          {"amp.bit", 100.0f, "1.5 kHz"},
        {"ring.freq", 0.0f, "2 Hz"},    {"ring.freq", 100.0f, "3.0 kHz"},  {"ring.lp", 0.0f, "300 Hz"},
        {"ring.lp", 100.0f, "Off"},     {"level", 3.5f, "+3.5 dB"},        {"level", 0.0f, "0.0 dB"},
        {"level", -6.0f, "-6.0 dB"},
    };
    for (const auto& c : cases)
    {
        auto& p = glitchen.parameter (c.id);
        // getText takes a normalised value, so the row's value is converted first and has to
        // survive the round trip: level 3.5 must come back as +3.5 dB.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 64), c.text) << c.id << " at " << c.value;
    }
}

TEST (GlitchenProcessor, AMonoInputReachesBothOutputs)
{
    Glitchen glitchen;
    glitchen.set ("mix", 0.0f); // the dry path alone, so each output must be the input itself
    // The layout is changed before prepare, because JUCE expects bus changes while the processor
    // is not playing. If mono in, stereo out is refused, the rest has no meaning, hence the
    // ASSERT.
    ASSERT_TRUE (
        glitchen.processor->setBusesLayout ({{juce::AudioChannelSet::mono()}, {juce::AudioChannelSet::stereo()}}));
    glitchen.prepare();

    auto input = sine (440.0, Glitchen::sampleRate, 4096);
    auto left = input;
    // An output left unwritten would still hold 0.7 and miss the sine by about that much at its
    // zero crossings, far beyond the 1e-5 allowed below.
    std::vector<float> right (input.size(), 0.7f); // whatever the host left in the second channel
    glitchen.run (left, right);

    EXPECT_LT (largestDifference (left, input, 0, input.size()), 1e-5);
    EXPECT_LT (largestDifference (right, input, 0, input.size()), 1e-5);
}

TEST (GlitchenProcessor, AFourChannelBufferHasOnlyItsFirstTwoChannelsProcessed)
{
    Glitchen glitchen;
    glitchen.set ("mix", 100.0f);
    glitchen.prepare();

    constexpr int n = 2048;
    const auto input = sine (300.0, Glitchen::sampleRate, n);
    // All four channels start with the same sine, so each can be measured against the one input
    // afterwards. The buffer goes straight to processBlock, as the harness's run is given just a
    // left and a right.
    juce::AudioBuffer<float> buffer (4, n);
    for (int channel = 0; channel < 4; ++channel)
        buffer.copyFrom (channel, 0, input.data(), n);
    juce::MidiBuffer midi;
    glitchen.processor->processBlock (buffer, midi);

    // The ring modulator moves the first two; the other two are not the processor's and stay as the host left them.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (
            largestDifference ({buffer.getReadPointer (channel), buffer.getReadPointer (channel) + n}, input, 0, n),
            0.05);
    // Exactly zero, with no allowance for rounding: even a gain of almost one on these channels
    // would show.
    for (int channel = 2; channel < 4; ++channel)
        EXPECT_EQ (
            largestDifference ({buffer.getReadPointer (channel), buffer.getReadPointer (channel) + n}, input, 0, n),
            0.0);
}

TEST (GlitchenProcessor, AnEngineChangeCrossfadesOverFortyMilliseconds)
{
    // Every Glitchen engine runs in every block, so once the fade is over the switched processor sounds exactly like
    // one that sat on the new engine all along; before, it does not.
    Glitchen switched, settled;
    // Both get the same knob settings, so the engine's history is what sets them apart.
    for (auto* g : {&switched, &settled})
    {
        g->set ("mix", 100.0f);
        g->set ("crush.bits", 80.0f);
        g->set ("crush.rate", 60.0f);
    }
    // Set before prepare, so this one has engine 1 from the start, while the other begins on the
    // default Ring Mod.
    settled.set ("engine", 1.0f);
    switched.prepare();
    settled.prepare();

    // A whole number of blocks, so cutting the input here puts the engine change on a block
    // boundary.
    constexpr size_t switchAt = 8 * Glitchen::blockSize;
    const auto input = sine (220.0, Glitchen::sampleRate, int (switchAt) + 16384);
    std::vector<float> before (input.begin(), input.begin() + long (switchAt)),
        after (input.begin() + long (switchAt), input.end());
    auto beforeRight = before, afterRight = after;
    switched.run (before, beforeRight);
    // Changed between two runs with no second prepare, so whatever the engines have built up
    // carries on across the switch.
    switched.set ("engine", 1.0f);
    switched.run (after, afterRight);
    const auto reference = settled.render (input).first;

    constexpr size_t fade = size_t (0.04 * Glitchen::sampleRate); // 1764 samples
    // Joined again so that output and reference share indices: output[switchAt] is the first
    // sample rendered after the change.
    std::vector<float> output (before);
    output.insert (output.end(), after.begin(), after.end());
    // Three windows pin the fade's length from both sides. Counted from the switch, samples 818 to
    // 945 must differ clearly, 1564 to 1663 must still differ somewhere, and from 1780 on the two
    // must agree. A 20 ms fade (882 samples) would be over too early for the second window; a 60
    // ms one (2646 samples) would still be running at 1780.
    EXPECT_GT (largestDifference (output, reference, switchAt + fade / 2 - 64, switchAt + fade / 2 + 64), 0.01);
    EXPECT_LT (largestDifference (output, reference, switchAt + fade + 16, output.size()), 1e-6);
    // Still fading a little before the end.
    EXPECT_GT (largestDifference (output, reference, switchAt + fade - 200, switchAt + fade - 100), 1e-6);
}

TEST (GlitchenProcessor, TheHostsBypassPassesTheInputUnchanged)
{
    Glitchen glitchen;
    glitchen.set ("mix", 100.0f);
    glitchen.prepare();
    const auto input = pluckedPhrase (Glitchen::sampleRate, 0.5);
    auto left = input, right = input;
    // Mix is fully wet, so engine sound reaching the output would show. The checks are sample for
    // sample, without tolerance.
    glitchen.run (left, right, true);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
}

TEST (GlitchenPresets, AllTwentyOneAreCompleteAndKeepTheBandsNeutral)
{
    const Glitchen glitchen;
    expectCompleteNeutralPresets (glitchen, 21);
    EXPECT_EQ (glitchen.processor->presetStore().factoryPresetNames()[0], "Bell Ring");
}

TEST (GlitchenPresets, LoFiAmpLoadsByTheNameTheListShows)
{
    const Glitchen glitchen;
    // The harness being const does not reach through its processor pointer, so loading a preset
    // does change the values read back below.
    auto& store = glitchen.processor->presetStore();
    ASSERT_TRUE (store.factoryPresetNames().contains ("Lo-Fi Amp"));
    ASSERT_TRUE (store.load (qel::plugin::PresetKind::factory, "Lo-Fi Amp"));
    EXPECT_EQ (glitchen.value ("engine"), 3.0f);
    EXPECT_FLOAT_EQ (glitchen.value ("amp.drive"), 55.0f);
    EXPECT_FLOAT_EQ (glitchen.value ("amp.tone"), -20.0f);
    EXPECT_EQ (store.currentPresetName(), "Lo-Fi Amp");

    EXPECT_FALSE (store.load (qel::plugin::PresetKind::factory, "init")); // names are matched exactly
    // A refused load must also leave the current name alone, or the store would claim a preset it
    // did not load.
    EXPECT_EQ (store.currentPresetName(), "Lo-Fi Amp");
}

TEST (GlitchenState, RefusedChunksChangeNothing)
{
    Glitchen glitchen;
    // Saved at 73, then the knob is moved to 20 before the damaged chunks go in, so a chunk
    // wrongly accepted would show as 73.
    glitchen.set ("mix", 73.0f);
    const auto good = glitchen.state();

    juce::XmlElement other ("OTHER");
    // The foreign root holds an entry naming mix, so a reader that skipped the root check would
    // find something to apply.
    other.createNewChildElement ("PARAM")->setAttribute ("id", "mix");
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // Bytes 0 to 3 hold the magic and bytes 4 to 7 the length, so just the stated length is
    // damaged and the content after it stays whole.
    auto zeroLength = good;
    for (int i = 4; i < 8; ++i)
        static_cast<char*> (zeroLength.getData())[i] = 0;
    // One byte more than 32 MiB. The good chunk sits at the head, followed by zeros, so its size
    // is the one thing to refuse it for.
    juce::MemoryBlock oversized (33554433, true);
    oversized.copyFrom (good.getData(), 0, good.getSize());

    glitchen.set ("mix", 20.0f);
    for (const auto* chunk : {&wrongMagic, &zeroLength, &oversized})
    {
        glitchen.processor->setStateInformation (chunk->getData(), int (chunk->getSize()));
        EXPECT_FLOAT_EQ (glitchen.value ("mix"), 20.0f);
    }
    const auto wrongRoot = stateChunk (other);
    glitchen.processor->setStateInformation (wrongRoot.getData(), int (wrongRoot.getSize()));
    EXPECT_FLOAT_EQ (glitchen.value ("mix"), 20.0f);

    // The undamaged chunk goes last: it shows that the source of the altered copies was loadable,
    // and that refusing them left the processor able to restore.
    glitchen.processor->setStateInformation (good.getData(), int (good.getSize()));
    EXPECT_FLOAT_EQ (glitchen.value ("mix"), 73.0f);
}

TEST (GlitchenProcessor, ReportsNoLatencyAndAShortTail)
{
    Glitchen glitchen;
    glitchen.prepare();
    // Read after prepare, where a JUCE processor commonly sets its latency.
    EXPECT_EQ (glitchen.processor->getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (glitchen.processor->getTailLengthSeconds(), 0.05);
    EXPECT_EQ (glitchen.processor->getProgramName (0), "Default");
}
TEST (GlitchenProcessor, EveryEngineRunsAnyBlockFinitelyWithoutAllocating)
{
    // Five matches engine indices 0 to 4, the range the reference renders cover.
    expectFiniteBlocksWithoutAllocation<KestruneGlitchenProcessor> (5);
}
} // namespace kestrune::test
