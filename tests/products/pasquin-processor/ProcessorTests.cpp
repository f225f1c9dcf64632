/*
 * Drives the whole processor block by block through ProcessorRig and checks the MIDI it plays, the
 * figures it publishes for the editor and the state it saves. Time is counted in samples at 48 kHz
 * and 120 BPM, and the default song's first notes fall at samples 0 and 24000, which many
 * expectations rest on. Work outside the audio block, such as following a key switch in the
 * parameter or mutating the song, happens in tick(), so those tests run a block first and then
 * call it. Each test, and each case that needs a clean start, makes its own rig.
 */
#include "ProcessorRig.h"
#include "plugins/kestrune-pasquin/editor/PasquinNatives.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pasquin_test
{
namespace
{
    // At 120 BPM and 48 kHz a quarter note is 24000 samples and a 1/16 step 6000.
    constexpr long long quarterNote = 24000, step = 6000;

    // The rig's block() reads the time stamp as the event's offset within that block, so `sample`
    // has to be smaller than the block's length.
    juce::MidiMessage at (juce::MidiMessage message, int sample)
    {
        message.setTimeStamp (sample);
        return message;
    }
} // namespace

TEST (PasquinProcessor, DeclaresItsParametersInTheirOrderWithTheirTexts)
{
    ProcessorRig rig;
    const juce::StringArray expected{"run",       "rate",      "swing",  "gate",  "transpose", "pattern", "style",
                                     "variation", "density",   "jitter", "auto",  "autoRate",  "channel", "cc1",
                                     "cc2",       "direction", "keys",   "chain", "chainEnd"};
    const auto& parameters = rig.processor().getParameters();
    // The loop indexes the parameters by the expected count, so a differing count has to stop the
    // test here.
    ASSERT_EQ (parameters.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i])->paramID, expected[i]);

    struct Text
    {
        const char* id;
        float value;
        const char* text;
    };
    // The values are plain ones, while getText takes a normalised one, hence the conversion.
    // Density and jitter read as an offset from their middle, 0.5: 0.75 is half of the way up and
    // gives +50 %, 0.2 is 0.3 of 0.5 down and gives -60 %.
    for (const auto& [id, value, text] :
         {Text{"swing", 0.0f, "50 %"}, Text{"swing", 1.0f, "75 %"}, Text{"gate", 1.0f, "100 %"},
          Text{"density", 0.5f, "Style"}, Text{"density", 0.75f, "+50 %"}, Text{"jitter", 0.2f, "-60 %"},
          Text{"rate", 6.0f, "1/16"}, Text{"keys", 1.0f, "Transpose"}})
    {
        auto* p = rig.processor().parameterState().getParameter (id);
        EXPECT_EQ (p->getText (p->convertTo0to1 (value), 64), text) << id << " " << value;
    }
}

TEST (PasquinProcessor, RunsFreeAt120BpmAndRestartsWhenRunComesBack)
{
    ProcessorRig rig;
    rig.head.present = false;

    const auto first = rig.block();
    // One all-notes-off and 128 note-offs make 129 events; the first step's note-on may add to
    // them.
    ASSERT_GE (first.size(), 129u);
    EXPECT_EQ (first[0].status, 0xB0); // all notes off, then every note off, before any step
    EXPECT_EQ (first[0].data1, 123);
    // With the first block this comes to 47999 samples, one short of the second quarter note's
    // end, so only the notes at 0 and 24000 can have been played.
    rig.run (2 * quarterNote - ProcessorRig::blockSize - 1);
    const auto ons = noteOns (rig.played);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].sample, 0);
    EXPECT_NEAR (ons[1].sample, quarterNote, 1); // the position in quarter notes, rounded to a sample
    EXPECT_EQ (ons[0].data1, 36);
    EXPECT_EQ (ons[0].data2, 95); // velocity 0.75
    EXPECT_FALSE (rig.processor().published().publishedHost.load());

    rig.run (1);
    rig.set ("run", 0.0f);
    rig.run (step);
    rig.set ("run", 1.0f);
    // Run goes off after 48000 samples and stays off for 6000, so this is sample 54000. run() cuts
    // its last block short (12 blocks of 480, then 240), which puts the restart exactly on the
    // start of a block.
    const long long restart = 2 * quarterNote + step;
    rig.run (ProcessorRig::blockSize);
    const auto afterRestart = noteOns (rig.played);
    ASSERT_EQ (afterRestart.size(), 4u); // the one at the end of the second quarter note, then the restart
    EXPECT_EQ (afterRestart[3].sample, restart) << "step 0 again at the first block with Run on";
}

TEST (PasquinProcessor, TakesTheHostTempoWithinItsLimitsAndIgnoresNonFiniteFigures)
{
    struct Case
    {
        double bpm, ppq;
        double usedBpm;
        bool fromHost;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A tempo out of range is brought to the nearer limit, 20 or 400, and a non-finite one becomes
    // 120 with the host still followed. A non-finite position drops the host altogether: its 90
    // BPM goes unused and the processor runs free at 120.
    for (const auto& c : {Case{10, 0, 20, true}, Case{1000, 0, 400, true}, Case{nan, 0, 120, true},
                          Case{inf, 0, 120, true}, Case{90, nan, 120, false}, Case{90, inf, 120, false}})
    {
        ProcessorRig rig;
        rig.head.bpm = c.bpm;
        rig.head.ppq = c.ppq;
        juce::AudioBuffer<float> audio (2, 64);
        juce::MidiBuffer midi;
        rig.processor().processBlock (audio, midi);
        EXPECT_EQ (rig.processor().published().publishedBpm.load(), c.usedBpm) << c.bpm << " " << c.ppq;
        EXPECT_EQ (rig.processor().published().publishedHost.load(), c.fromHost) << c.bpm << " " << c.ppq;
    }
}

TEST (PasquinProcessor, TakesARateThatIsNotPositiveAs48000)
{
    for (const double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN()})
    {
        ProcessorRig rig;
        // The rig has already prepared at 48 kHz, so this second call is the one under test. Had
        // the bad rate been used in the timing, the second note would not fall at sample 24000.
        rig.processor().prepareToPlay (rate, ProcessorRig::blockSize);
        rig.run (quarterNote + ProcessorRig::blockSize);
        const auto ons = noteOns (rig.played);
        ASSERT_EQ (ons.size(), 2u) << rate;
        EXPECT_NEAR (ons[1].sample, quarterNote, 1) << rate; // a quarter note at 120 BPM and 48 kHz
    }
}

TEST (PasquinProcessor, LeavesNoNoteHangingAfterAnInterruption)
{
    // `interrupt` acts between two blocks. With `bypassAfter`, a single bypassed block follows,
    // and the ending has to come within that block.
    struct Scenario
    {
        const char* name;
        std::function<void (ProcessorRig&)> interrupt;
        bool bypassAfter = false;
    };
    // The last case joins two interruptions: the ending still owed after a new prepare must also
    // go out when the next block is a bypassed one.
    const std::vector<Scenario> scenarios{
        {"transport stop", [] (ProcessorRig& r) { r.head.playing = false; }},
        {"loop jump", [] (ProcessorRig& r) { r.head.ppq = 8.0; }},
        {"bypass", [] (ProcessorRig&) {}, true},
        {"channel change", [] (ProcessorRig& r) { r.set ("channel", 5.0f); }},
        {"preset change", [] (ProcessorRig& r)
         { r.processor().presetStore().load (qel::plugin::PresetKind::factory, "Acid - Black Ice"); }},
        {"new prepare", [] (ProcessorRig& r) { r.processor().prepareToPlay (44100.0, 256); }},
        {"new prepare, then bypass", [] (ProcessorRig& r) { r.processor().prepareToPlay (44100.0, 256); }, true},
    };

    for (const auto& scenario : scenarios)
    {
        ProcessorRig rig;
        // A channel other than the first shows that the ending goes to the channel the note was
        // started on, even where the scenario has since moved the output to channel 5.
        rig.set ("channel", 3.0f);
        rig.set ("gate", 2.0f); // each note lasts its whole step
        // 960 samples into a step of 6000, the full-length note is still sounding, which the size
        // check below relies on.
        rig.run (2 * ProcessorRig::blockSize);
        const auto sounding = soundingAfter (rig.played);
        ASSERT_EQ (sounding.size(), 1u) << scenario.name;
        const auto [channelAndNote, since] = *sounding.begin();
        EXPECT_EQ (channelAndNote.first, 3) << scenario.name;

        const auto before = rig.played.size();
        scenario.interrupt (rig);
        if (scenario.bypassAfter)
            rig.bypassedBlock();
        else
            rig.run (step); // a note-off that was due keeps its time

        // The interrupted note ends (by its note-off, or all notes off on its channel) before it can sound again.
        const std::vector<Event> after (rig.played.begin() + static_cast<std::ptrdiff_t> (before), rig.played.end());
        bool ended = false;
        // Whichever comes first on the note's own channel decides: an ending passes, while the
        // same note struck again leaves `ended` false. Events on other channels are passed over,
        // as they cannot end it.
        for (const auto& e : after)
        {
            if (e.channel() != channelAndNote.first)
                continue;
            if ((e.isNoteOff() && e.data1 == channelAndNote.second) || (e.kind() == 0xB0 && e.data1 == 123))
            {
                ended = true;
                break;
            }
            if (e.isNoteOn() && e.data1 == channelAndNote.second)
                break;
        }
        EXPECT_TRUE (ended) << scenario.name;
        if (scenario.bypassAfter)
        {
            EXPECT_TRUE (noteOns (after).empty()) << scenario.name << ": a bypassed block plays nothing";
        }
    }
}

TEST (PasquinProcessor, BypassForgetsHeldKeysSoAGateClosesBehindIt)
{
    ProcessorRig rig;
    rig.set ("keys", 2.0f); // Gate: notes sound only while a key is held
    rig.block (ProcessorRig::blockSize, {at (juce::MidiMessage::noteOn (1, 60, 0.8f), 0)});
    rig.run (quarterNote);
    EXPECT_FALSE (noteOns (rig.played).empty());
    EXPECT_EQ (rig.processor().published().publishedHeld.load(), 1);

    rig.bypassedBlock(); // the key is released meanwhile, and the release never arrives
    // Only what is played after the bypass counts. Two further quarter notes give the pattern time
    // to sound if the key were still taken as held.
    rig.played.clear();
    rig.run (2 * quarterNote);
    EXPECT_TRUE (noteOns (rig.played).empty());
    EXPECT_EQ (rig.processor().published().publishedHeld.load(), 0);
}

TEST (PasquinProcessor, KeySwitchesQueueAPatternThatTheParameterFollowsAndCancels)
{
    ProcessorRig rig;
    rig.block();
    rig.block (ProcessorRig::blockSize, {at (juce::MidiMessage::noteOn (1, 26, 0.8f), 240)});
    EXPECT_EQ (rig.processor().published().publishedPattern.load(), 2);

    // tick() carries the queued pattern over to the parameter. The block after it must not take
    // that change for a new choice by the user, so pattern 2 stays published until the parameter
    // is really set to 5.
    rig.processor().tick();
    EXPECT_EQ (rig.value ("pattern"), 2.0f);
    rig.block();
    EXPECT_EQ (rig.processor().published().publishedPattern.load(), 2);

    rig.set ("pattern", 5.0f);
    rig.block();
    EXPECT_EQ (rig.processor().published().publishedPattern.load(), 5);
}

TEST (PasquinProcessor, AKeyPlayedJustAfterAStepStillTransposesIt)
{
    struct Case
    {
        int keyDelay; // samples after the step's time
        int played;   // the step's note
    };
    // Keys act from 1 ms (48 samples) before their time: 0.5 ms late still catches the step, 2 ms late does not.
    for (const auto& [keyDelay, played] : {Case{24, 38}, Case{96, 36}})
    {
        ProcessorRig rig;
        auto song = rig.processor().songDocument().song;
        // With step 1 as the pattern's only note, the single note-on found below must be the one
        // the key was meant to catch.
        song.patterns[0].on.fill (false);
        song.patterns[0].on[1] = true; // step 1 at sample 6000
        PasquinNatives (rig.processor()).pasquinSet ({songToJson (song, "Minor")});

        rig.run (12 * ProcessorRig::blockSize); // up to sample 5760
        // This block starts at sample 5760, so the step lies at offset 240 and the key at 264 or
        // 336, both within its 480 samples. The note is expected at the step's time in either
        // case, though the key comes after it.
        rig.block (ProcessorRig::blockSize,
                   {at (juce::MidiMessage::noteOn (1, 62, 0.8f), static_cast<int> (step) - 5760 + keyDelay)});
        const auto ons = noteOns (rig.played);
        ASSERT_EQ (ons.size(), 1u) << keyDelay;
        EXPECT_EQ (ons[0].data1, played) << keyDelay; // key 62 against the root key 60: up 2
        EXPECT_NEAR (ons[0].sample, step, 1) << keyDelay;
    }
}

TEST (PasquinProcessor, MutatesOncePerIntervalBoundaryWhileAutoMutateIsOn)
{
    ProcessorRig rig;
    rig.set ("auto", 1.0f);
    rig.set ("autoRate", 1.0f); // every bar
    auto& document = rig.processor().songDocument();

    // Stops at sample 95520, one block before the bar's end at 96000, so that tick() has no
    // boundary to act on.
    rig.run (4 * quarterNote - ProcessorRig::blockSize);
    rig.processor().tick();
    EXPECT_TRUE (document.undoStack.empty()) << "no boundary passed yet";

    rig.run (ProcessorRig::blockSize); // the first block that ends at quarter note 4
    rig.processor().tick();
    EXPECT_EQ (document.undoStack.size(), 1u);
    // No block has run since the last tick, so the boundary already used must not count again.
    rig.processor().tick();
    EXPECT_EQ (document.undoStack.size(), 1u) << "one mutation per boundary";

    rig.head.playing = false;
    rig.run (4 * quarterNote);
    rig.processor().tick();
    EXPECT_EQ (document.undoStack.size(), 1u) << "a stopped transport counts nothing";
}

TEST (PasquinProcessor, RestoresSongProfileAndPaletteFromItsState)
{
    juce::MemoryBlock state;
    juce::String songText;
    {
        ProcessorRig rig;
        auto& p = rig.processor();
        p.actions().runPasquinAction ("dice", -1);
        p.settings().setSynthProfile (R"({"name": "Mono", "targets": [[74, "Cutoff"]]})");
        p.settings().setLanePalette (7);
        songText = p.songDocument().text();
        p.getStateInformation (state);
    }
    ProcessorRig rig;
    auto& p = rig.processor();
    const auto revision = p.songDocument().revision();
    p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (p.songDocument().text(), songText);
    EXPECT_EQ (p.settings().getSynthProfile(), R"({"name": "Mono", "targets": [[74, "Cutoff"]]})");
    EXPECT_EQ (p.settings().getLanePalette(), 7);
    EXPECT_GT (p.songDocument().revision(), revision) << "an open page is sent the restored song";

    // A damaged chunk changes nothing.
    auto damaged = state;
    // The chunk is both altered at byte 10 and cut to its first 12 bytes. The dice beforehand
    // moves the song away from the saved one, so that a partial restore would show.
    static_cast<char*> (damaged.getData())[10] ^= 0x55;
    p.actions().runPasquinAction ("dice", -1);
    const auto diced = p.songDocument().text();
    p.setStateInformation (damaged.getData(), 12);
    EXPECT_EQ (p.songDocument().text(), diced);
}

TEST (PasquinProcessor, APresetKeepsTheMidiSetupTheProfileAndTheKey)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    // These values are set before the load so that the preset has something to overwrite. The
    // pattern parameter is the contrast: it does follow the preset, to 3.
    rig.set ("channel", 5.0f);
    rig.set ("keys", 0.0f);
    PasquinNatives natives (p);
    auto song = p.songDocument().song;
    song.root = 3;
    EXPECT_TRUE (natives.pasquinSet ({songToJson (song, "Minor")}));
    p.settings().setSynthProfile (R"({"name": "Mono", "targets": []})");

    ASSERT_TRUE (p.presetStore().load (qel::plugin::PresetKind::factory, "Acid - Chatterbox"));
    EXPECT_EQ (rig.value ("pattern"), 3.0f);
    EXPECT_EQ (rig.value ("channel"), 5.0f);
    EXPECT_EQ (rig.value ("keys"), 0.0f);
    EXPECT_EQ (p.songDocument().song.root, 3);
    EXPECT_EQ (p.settings().getSynthProfile(), R"({"name": "Mono", "targets": []})");
    EXPECT_NE (p.songDocument().song.patterns[0].on, song.patterns[0].on) << "the preset's own song";

    // "Init" carries the default song exactly, so loading it reads back as that song.
    ASSERT_TRUE (p.presetStore().load (qel::plugin::PresetKind::factory, "Init"));
    // The comparison is of the whole text, so the root set earlier must be put into the expected
    // song as well.
    auto expected = defaultSong();
    expected.root = 3; // the key stays
    EXPECT_EQ (p.songDocument().text(), songToJson (expected, "Minor"));
}

TEST (PasquinProcessor, ABlockAllocatesNothingEvenRightAfterPrepare)
{
    ProcessorRig rig;
    rig.set ("keys", 1.0f);
    juce::AudioBuffer<float> audio (2, ProcessorRig::blockSize);
    juce::MidiBuffer midi;
    // The room is reserved up front and clear() keeps it, so the buffer itself need not grow while
    // the processor writes its events, including the burst of note-offs after prepare.
    midi.ensureSize (32768);
    rig.processor().prepareToPlay (ProcessorRig::sampleRate, ProcessorRig::blockSize);
    for (int i = 0; i < 60; ++i)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 62 + i % 3, 0.8f), 100);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, i), 200);
        // Only processBlock is inside the check; filling the buffer is the test's own work. The
        // position is then moved by hand, 0.02 of a quarter note per block, so 60 blocks cross
        // several steps and not just the first.
        EXPECT_NO_ALLOCATION (rig.processor().processBlock (audio, midi));
        rig.head.ppq += ProcessorRig::blockSize * 120.0 / (ProcessorRig::sampleRate * 60.0);
    }
}

TEST (PasquinProcessor, CatchesTheFirstLearnableControllerOnly)
{
    ProcessorRig rig;
    PasquinNatives natives (rig.processor());
    EXPECT_EQ (natives.ccLearn ({1}), juce::var (1));
    // Controller 121 is a channel mode message and is passed over, 20 is caught, and 71 arrives
    // after the lane is disarmed. Lanes count from 0, so lane 1 sets "cc2".
    rig.block (ProcessorRig::blockSize, {at (juce::MidiMessage::controllerEvent (1, 121, 5), 0),
                                         at (juce::MidiMessage::controllerEvent (1, 20, 5), 10),
                                         at (juce::MidiMessage::controllerEvent (1, 71, 5), 20)});
    const auto learned = natives.learnEvent();
    EXPECT_EQ (learned.getProperty ("lane", {}), juce::var (1));
    EXPECT_EQ (learned.getProperty ("cc", {}), juce::var (20));
    EXPECT_EQ (rig.value ("cc2"), 20.0f);
    EXPECT_EQ (rig.processor().learnLane.load(), -1) << "a learn disarms the lane";

    // A void entry stands for a call with no argument. Neither that, nor -1, nor 2, which is past
    // the two lanes, arms anything, and each is answered with -1.
    for (const auto& disarming : {juce::var(), juce::var (-1), juce::var (2)})
        EXPECT_EQ (natives.ccLearn (disarming.isVoid() ? juce::Array<juce::var>{} : juce::Array<juce::var>{disarming}),
                   juce::var (-1));
}
} // namespace pasquin_test
