/*
 * Drives the sequencer engine, the play position and the key input without a host and checks the
 * MIDI that comes out, down to the sample. A typical test resets an engine, gives it a song,
 * renders a transport in blocks and filters the events by kind. The engine remembers between calls
 * what it has played, so tests that render twice on one engine check the transition between the
 * two spans. Literal sample positions rest on 120 BPM at 48 kHz, where a quarter note is 24000
 * samples and a 1/16 step 6000.
 */
#include "EngineFixture.h"
#include "plugins/kestrune-pasquin/playback/KeyInput.h"
#include "plugins/kestrune-pasquin/playback/PlayPosition.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace pasquin_test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (StepTiming, NotesLandWithinOneSampleOfTheirPositionWhateverTheBlockSize)
{
    struct Case
    {
        double stepLength, bpm, sampleRate;
        float swing;
    } cases[] = {
        {0.25, 120, 48000, 0},         // a step every 6000 samples
        {0.25, 120, 48000, 1},         // odd steps 0.125 late, lasting 0.125
        {1.0 / 6.0, 133, 44100, 0.3f}, // 1/16T
        {0.375, 97, 96000, 0.6f},      // 1/16.
        {0.1875, 174, 192000, 0},      // 1/32.
    };
    for (const auto& c : cases)
    {
        PlaySettings settings;
        settings.stepLength = c.stepLength;
        settings.swing = c.swing;
        const double ppqPerSample = c.bpm / (c.sampleRate * 60.0);
        // Full swing delays an odd step by half a step: 1 x 0.5 x 0.25 is 0.125 quarter notes.
        const double swingOffset = c.swing * 0.5 * c.stepLength;
        const long long total = static_cast<long long> (8.0 / ppqPerSample); // two bars

        // Blocks of 1 put a border at every sample, 37 makes the borders wander across the steps,
        // and 512 is long enough for events to fall well inside a block.
        for (int blockSize : {1, 37, 512})
        {
            SCOPED_TRACE (testing::Message() << "step " << c.stepLength << ", " << c.bpm << " BPM, " << c.sampleRate
                                             << " Hz, swing " << c.swing << ", blocks of " << blockSize);
            SequencerEngine engine;
            engine.reset (c.sampleRate, 1);
            engine.song = defaultSong(); // a note on every fourth step, length 0.5
            const auto events = renderTransport (engine, settings, c.bpm, c.sampleRate, total, blockSize);
            const auto ons = only (events, [] (const Event& e) { return e.isNoteOn(); });
            const auto offs = only (events, [] (const Event& e) { return e.isNoteOff(); });

            // One note per four steps in eight quarter notes: 8 at 1/16, and 5.33 rounded up to 6
            // at dotted 1/16. The small subtraction keeps a quotient that is a hair above a whole
            // number from counting one note too many.
            const int expectedNotes = static_cast<int> (std::ceil (8.0 / (4.0 * c.stepLength) - 1e-9));
            ASSERT_EQ (static_cast<int> (ons.size()), expectedNotes);
            // The last note must end within the two bars too. At dotted 1/16 it starts at quarter
            // note 7.5 and ends near 7.74.
            ASSERT_EQ (offs.size(), ons.size());
            for (std::size_t k = 0; k < ons.size(); ++k)
            {
                const long long step = 4 * static_cast<long long> (k); // even, so never swung
                const double start = static_cast<double> (step) * c.stepLength;
                // An even step lasts until the odd one after it, so swing lengthens it: at full
                // swing it takes 0.25 + 0.125 quarter notes, and the note sounds for half of that,
                // 0.1875 or 4500 samples.
                const double end = start + 0.5 * (c.stepLength + swingOffset);
                EXPECT_NEAR (static_cast<double> (ons[k].sample), start / ppqPerSample, 1.0) << "note " << k;
                EXPECT_NEAR (static_cast<double> (offs[k].sample), end / ppqPerSample, 1.0) << "note " << k;
                EXPECT_EQ (ons[k].data1, 36);
                EXPECT_EQ (ons[k].data2, 95); // 0.75 x 127
            }
        }
    }
}

TEST (StepTiming, SwungOddStepsStartLateAndEndOnTheGrid)
{
    PlaySettings settings;
    settings.swing = 1.0f;
    SequencerEngine engine;
    engine.reset (48000, 1);
    engine.song = songWithNotes ({1});
    // The render stops at sample 12000, where step 1 ends whether swung or not. Swing takes its
    // delay from the step's own duration, leaving 3000 samples, and does not push step 2 back.
    const auto events = renderTransport (engine, settings, 120, 48000, 12000, 512);
    const auto notes = only (events, [] (const Event& e) { return e.isNoteOn() || e.isNoteOff(); });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].sample, 6000 + 3000); // 0.25 + 0.125 quarter notes
    EXPECT_EQ (notes[1].sample, 9000 + 1500); // half of its 0.125 quarter notes
}

/** Renders pattern 0's first step alone at 120 BPM and 48 kHz, 6000 samples a step. */
std::vector<Event> renderFirstStep (Song song, const PlaySettings& settings)
{
    SequencerEngine engine;
    engine.reset (48000, 1);
    engine.song = song;
    // The single block is exactly one step long, so a note-off shows up only if it falls inside
    // the step.
    return only (renderTransport (engine, settings, 120, 48000, 6000, 6000),
                 [] (const Event& e) { return e.isNoteOn() || e.isNoteOff(); });
}

TEST (NoteShape, GateLengthAndRatchetSetWhereNotesStartAndEnd)
{
    // Up to 1 the gate multiplies the length: 0.5 x 0.8 is 0.4 of 6000 samples, or 2400. At gate 2
    // even a length of 0.2 reaches the ceiling of 0.985, where a plain product would end at 2400.
    // Ratchets divide the step first, and the fraction then applies to each part: with 3 parts of
    // 2000 samples, half of each is 1000.
    struct Case
    {
        int ratchet;
        float gate, length;
        std::vector<long long> ons, offs;
    } cases[] = {
        {1, 1.0f, 0.5f, {0}, {3000}},
        {3, 1.0f, 0.5f, {0, 2000, 4000}, {1000, 3000, 5000}},
        {2, 2.0f, 0.5f, {0, 3000}, {2955, 5955}}, // the sub-step's fraction 0.985
        {1, 2.0f, 0.2f, {0}, {5910}},             // 0.985 of the step
        {1, 0.5f, 0.05f, {0}, {300}},             // never below 0.05 of the step
        {1, 0.5f, 0.8f, {0}, {2400}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratchet " << c.ratchet << ", gate " << c.gate << ", length " << c.length);
        Song song = songWithNotes ({0});
        song.shown[ratchetLane] = true;
        song.patterns[0].ratchet[0] = static_cast<std::uint8_t> (c.ratchet);
        song.patterns[0].length[0] = c.length;
        PlaySettings settings;
        settings.gate = c.gate;
        std::vector<long long> ons, offs;
        for (const auto& e : renderFirstStep (song, settings))
            (e.isNoteOn() ? ons : offs).push_back (e.sample);
        EXPECT_EQ (ons, c.ons);
        EXPECT_EQ (offs, c.offs);
    }
}

TEST (NoteShape, TiesHoldLegatoOverlapsAndSilenceEndsATie)
{
    // A length of 0.95 is already enough to tie a step to the next. In the first case step 0
    // therefore sends no note-off at 6000, and step 1, with its length of 0.5, ends the shared
    // note at 6000 + 3000. The sign trick works because no note here is number 0.
    struct Case
    {
        const char* what;
        std::function<void (Pattern&)> edit;
        std::vector<std::pair<int, long long>> notes; // +note for on, -note for off, at samples
    } cases[] = {
        {"same note tied: one note-on, the second step's length ends it",
         [] (Pattern& p) { p.length[0] = 0.95f; },
         {{36, 0}, {-36, 9000}}},
        {"different note tied: the new note starts before the old one ends, at the same sample",
         [] (Pattern& p)
         {
             // The order of two events at the same sample counts here: the new note-on has to come
             // before the old note-off, and comparing the lists in sequence checks that.
             p.length[0] = 0.95f;
             p.degree[1] = 2;
         },
         {{36, 0}, {39, 6000}, {-36, 6000}, {-39, 9000}}},
        {"a tied note before a rest ends at the rest",
         [] (Pattern& p)
         {
             p.length[0] = 1.0f;
             // With nothing to tie to, the note lasts the full step and ends at 6000, just where
             // the rest begins.
             p.on[1] = false;
         },
         {{36, 0}, {-36, 6000}}},
        {"a tied note before a step whose chance fails ends there",
         [] (Pattern& p)
         {
             p.length[0] = 1.0f;
             // A chance of 0 never plays. The step is still switched on, so the engine must settle
             // the chance before it decides whether the tie goes on.
             p.chance[1] = 0.0f;
         },
         {{36, 0}, {-36, 6000}}},
        {"a degree above the scale plays the octave",
         [] (Pattern& p) { p.degree[0] = p.degree[1] = 9; },
         {{48, 0}, {-48, 3000}, {48, 6000}, {-48, 9000}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Song song = songWithNotes ({0, 1});
        c.edit (song.patterns[0]);
        SequencerEngine engine;
        engine.reset (48000, 1);
        engine.song = song;
        std::vector<std::pair<int, long long>> notes;
        // 6000 is no multiple of 256, so step 1 begins inside a block and the tie has to be
        // carried over many block borders.
        for (const auto& e : renderTransport (engine, PlaySettings{}, 120, 48000, 12000, 256))
            if (e.isNoteOn() || e.isNoteOff())
                notes.emplace_back (e.isNoteOn() ? e.data1 : -e.data1, e.sample);
        EXPECT_EQ (notes, c.notes);
    }
}

TEST (NoHangingNote, StopJumpChannelChangeAndRestartEndTheSoundingNote)
{
    const double ppqPerSample = 120.0 / (48000.0 * 60.0);
    // With every step on and tied, the engine sends one note-on and no note-off for as long as it
    // plays. Whatever ends the note afterwards is thus the work of the event under test.
    Song tiedForever = defaultSong();
    tiedForever.patterns[0].on.fill (true);
    tiedForever.patterns[0].length.fill (1.0f); // one note, tied from step to step

    struct Case
    {
        const char* what;
        std::function<std::vector<Event> (SequencerEngine&)> after; // the events after two bars of playing
        bool resumes;                                               // a note sounds again afterwards
    } cases[] = {
        {"transport stops",
         [] (SequencerEngine& e) {
             // The position is the very one where playing left off, so that the stop alone, and no
             // jump, ends the note.
             return renderSpan (e, {false, 8.0, 120}, 512, {}, 0);
         },
         false},
        {"loop jumps back two bars",
         [] (SequencerEngine& e) {
             // Quarter note 0.5 is the start of a step, so after the old note's end a new one can
             // start at once.
             return renderSpan (e, {true, 0.5, 120}, 6000 * 4, {}, 0);
         },
         true},
        {"channel changes",
         [] (SequencerEngine& e)
         {
             PlaySettings channel4;
             channel4.channel = 4;
             // The old note must end on its old channel. Notes are tracked by channel, so a
             // note-off sent on channel 4 would leave the first note held and the count at 2.
             return renderSpan (e, {true, 8.0, 120}, 512, channel4, 0);
         },
         true},
        {"Run switched off",
         [] (SequencerEngine& e)
         {
             PlaySettings stopped;
             // The transport keeps running here; Run alone has to silence the engine.
             stopped.run = false;
             return renderSpan (e, {true, 8.0, 120}, 512, stopped, 0);
         },
         false},
        {"a new prepare with another channel",
         [] (SequencerEngine& e)
         {
             // A reset must not forget the sounding note. The call after it names channel 5, yet
             // the note was started on another, and that is the one that has to fall silent.
             e.reset (44100, 0x5EED1234);
             juce::MidiBuffer buffer;
             e.sendAllNotesOff (5, EventSink::into (buffer, 0));
             std::vector<Event> events;
             for (const auto m : buffer)
                 events.push_back ({m.samplePosition, m.data[0], m.data[1], m.data[2]});
             return events;
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SequencerEngine engine;
        engine.reset (48000, 1);
        engine.song = tiedForever;
        auto events = renderTransport (engine, {}, 120, 48000, static_cast<long long> (8.0 / ppqPerSample), 512);
        ASSERT_EQ (soundingAfter (events).size(), 1u) << "a tied note sounds";

        const auto later = c.after (engine);
        ASSERT_FALSE (later.empty());
        // Either a plain note-off or controller 123, all notes off, may come first, but it has to
        // be at sample 0 and ahead of any new note.
        EXPECT_TRUE (later.front().isNoteOff() || later.front().data1 == 123);
        EXPECT_EQ (later.front().sample, 0);
        events.insert (events.end(), later.begin(), later.end());
        // Both lists are counted together: a resumed note alone gives 1, and a leftover old one
        // would make it 2.
        EXPECT_EQ (soundingAfter (events).size(), c.resumes ? 1u : 0u);
    }
}

TEST (SpanBorders, ASmallStepBackDoesNotPlayAStepTwiceAndALargeOneRestarts)
{
    const double ppqPerSample = 120.0 / (48000.0 * 60.0);
    Song everyStep = defaultSong();
    everyStep.patterns[0].on.fill (true);

    struct Case
    {
        // At 24000 samples a quarter note, 0.01 and 0.015 are 240 and 360 samples, which the
        // engine takes as jitter. A step back of 0.2 is 4800 samples and counts as a jump, after
        // which the step at quarter note 1 comes round again and makes the ninth note-on.
        double back; // quarter notes the host steps back once it has passed quarter note 1
        int blockSize;
        int expectedOns; // steps at 0, 0.25, ..., 1.75, plus the replayed one after a real jump
    } cases[] = {
        {0.01, 37, 8}, {0.01, 1, 8}, {0.01, 512, 8}, {0.015, 37, 8}, {0.2, 37, 9}, {0.2, 512, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "back " << c.back << " in blocks of " << c.blockSize);
        SequencerEngine engine;
        engine.reset (48000, 1);
        engine.song = everyStep;
        bool jumped = false;
        const auto shift = [&] (double steadyPpq)
        {
            // The comparison is strict so that the block holding quarter note 1 still plays in
            // place. From the next block on the shift stays, as it does when a host has really
            // moved back.
            if (steadyPpq > 1.0)
                jumped = true;
            return jumped ? -c.back : 0.0;
        };
        // The end at 1.99 fits both outcomes: after a step back of 0.2 the render still reaches
        // 1.79 and so the step at 1.75, and without one it stops short of the step at 2.
        const auto events =
            renderTransport (engine, {}, 120, 48000, static_cast<long long> (1.99 / ppqPerSample), c.blockSize, shift);
        EXPECT_EQ (only (events, [] (const Event& e) { return e.isNoteOn(); }).size(),
                   static_cast<std::size_t> (c.expectedOns));
    }
}

TEST (Chain, EveryChainedPatternStartsAtItsFirstStepAtDottedAndTripletRates)
{
    // Each pattern marks its first step with a note of its own (36, 39, 43), so the note numbers
    // alone tell which pattern is playing.
    Song song = songWithNotes ({0});
    song.patterns[1].on[0] = true;
    song.patterns[1].degree[0] = 2; // note 39 marks pattern 1's first step
    song.patterns[2].lengths[0] = 32;
    song.patterns[2].on[0] = true;
    song.patterns[2].degree[0] = 4; // note 43

    for (double step : {0.25, 0.375, 0.1875, 1.0 / 6.0, 1.0 / 3.0, 0.75})
    {
        SCOPED_TRACE (testing::Message() << "step " << step);
        // Each pattern takes whole bars: 16, 16 and 32 steps of this length, rounded up.
        std::array<double, 4> starts{};
        const int steps[] = {16, 16, 32};
        // At 1/16 triplets 16 steps take 2.67 quarter notes, which fill one bar, and 32 steps take
        // 5.33, which fill two: the starts are 0, 4, 8 and 16. At dotted 1/16 they are 0, 8, 16
        // and 28.
        for (int j = 0; j < 3; ++j)
            starts[static_cast<std::size_t> (j + 1)] =
                starts[static_cast<std::size_t> (j)] + 4.0 * std::max (1.0, std::ceil (steps[j] * step / 4.0 - 1e-9));

        PlaySettings settings;
        settings.stepLength = step;
        settings.chainCount = 3;
        SequencerEngine engine;
        engine.reset (48000, 1);
        engine.song = song;
        const double ppqPerSample = 120.0 / (48000.0 * 60.0);
        // Two rounds of the chain are rendered, so the return from the last pattern to the first
        // is checked as well.
        const auto ons = only (
            renderTransport (engine, settings, 120, 48000, static_cast<long long> (2 * starts[3] / ppqPerSample), 512),
            [] (const Event& e) { return e.isNoteOn(); });

        // From the first grid step at or after its start, each pattern counts from 0 and its note lane wraps at
        // its own length.
        const int laneLengths[] = {16, 16, 32};
        std::vector<std::pair<int, double>> expected;
        for (int cycle = 0; cycle < 2; ++cycle)
            for (int j = 0; j < 3; ++j)
            {
                const double from = cycle * starts[3] + starts[static_cast<std::size_t> (j)];
                const double to = cycle * starts[3] + starts[static_cast<std::size_t> (j + 1)];
                // A bar line need not fall on a step. At dotted 1/16 the second pattern starts at
                // quarter note 8, which is 21.33 steps, so its first step is number 22 at 8.25. A
                // step that lies right on the end belongs to the next pattern, hence the strict
                // upper limit below.
                const auto first = static_cast<long long> (std::ceil (from / step - 1e-9));
                for (long long i = first; static_cast<double> (i) * step < to - 1e-9; ++i)
                    if ((i - first) % laneLengths[j] == 0)
                        expected.emplace_back (36 + std::array{0, 3, 7}[static_cast<std::size_t> (j)],
                                               static_cast<double> (i) * step);
            }
        ASSERT_EQ (ons.size(), expected.size());
        for (std::size_t k = 0; k < ons.size(); ++k)
        {
            EXPECT_EQ (ons[k].data1, expected[k].first) << "note " << k;
            EXPECT_NEAR (static_cast<double> (ons[k].sample), expected[k].second / ppqPerSample, 1.0) << "note " << k;
        }
    }
}

TEST (UnusableInput, NonFiniteTimingIsTreatedAsAbsentAndNeverHangs)
{
    // A poor tempo costs only the tempo: it is replaced by 120 or clamped to 20..400, and the
    // host's position stays in use. A poor position drops the host altogether, and even its good
    // tempo of 140 gives way to 120.
    struct Case
    {
        const char* what;
        std::optional<double> ppq, bpm;
        bool fromHost;
        double tempo;
    } cases[] = {
        {"position and tempo", 3.0, 140.0, true, 140},
        {"tempo not given", 3.0, std::nullopt, true, 120},
        {"tempo NaN", 3.0, nan, true, 120},
        {"tempo infinite", 3.0, inf, true, 120},
        {"tempo 10", 3.0, 10.0, true, 20},
        {"tempo 1000", 3.0, 1000.0, true, 400},
        {"position NaN", nan, 140.0, false, 120},
        {"position infinite", -inf, 140.0, false, 120},
        {"no position", std::nullopt, 140.0, false, 120},
    };
    for (const auto& c : cases)
    {
        juce::AudioPlayHead::PositionInfo info;
        // An absent value is left unset, so that "not given" and NaN reach the code as two
        // different inputs.
        if (c.ppq)
            info.setPpqPosition (*c.ppq);
        if (c.bpm)
            info.setBpm (*c.bpm);
        info.setIsPlaying (true);
        PlayPosition position;
        position.prepare (48000);
        const auto block = position.next (info, true, 480);
        EXPECT_EQ (block.fromHost, c.fromHost) << c.what;
        EXPECT_EQ (block.span.bpm, c.tempo) << c.what;
        EXPECT_TRUE (std::isfinite (block.span.startPpq)) << c.what;
    }

    // Free running advances only while Run is on, and starts again from 0.
    PlayPosition free;
    free.prepare (-1); // taken as 48000: 480 samples are 0.02 quarter notes at 120 BPM
    (void)free.next (std::nullopt, true, 480);
    EXPECT_DOUBLE_EQ (free.next (std::nullopt, true, 480).span.startPpq, 0.02);
    // Turning Run off rewinds as well as stops. Had the position only paused, the next block would
    // go on from where it was and not from 0.
    EXPECT_FALSE (free.next (std::nullopt, false, 480).span.playing);
    EXPECT_EQ (free.next (std::nullopt, true, 480).span.startPpq, 0.0);

    // The engine itself: such a span plays nothing, and a rate that is not positive is taken as 48000.
    for (const PlaySpan span :
         {PlaySpan{true, nan, 120}, PlaySpan{true, 0, inf}, PlaySpan{true, 0, -5}, PlaySpan{true, inf, 120}})
    {
        SequencerEngine engine;
        engine.reset (48000, 1);
        EXPECT_TRUE (renderSpan (engine, span, 512, {}, 0).empty());
    }
    SequencerEngine engine;
    engine.reset (0, 1);
    // One second at 120 BPM is two quarter notes. The default song has notes at steps 0, 4 and 8,
    // and step 8 lies just past the end, so two remain. Any other fallback rate would move the
    // second one away from 24000.
    const auto ons =
        only (renderSpan (engine, {true, 0, 120}, 48000, {}, 0), [] (const Event& e) { return e.isNoteOn(); });
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[1].sample, 24000); // step 4 at one quarter note
}

TEST (CcLanes, SendOnlyChangesAndAgainAfterAChannelChange)
{
    Song song = defaultSong();
    song.shown[cc1Lane] = true;
    // 0.5 x 127 is 63.5, which rounds up to 64.
    song.patterns[0].cc1.fill (0.5f);
    song.patterns[0].cc1[2] = 1.0f;
    SequencerEngine engine;
    engine.reset (48000, 1);
    engine.song = song;
    PlaySettings settings;
    // Four steps, but three messages: step 1 repeats the 64 of step 0 and so sends nothing.
    const auto first = only (renderSpan (engine, {true, 0, 120}, 6000 * 4, settings, 0),
                             [] (const Event& e) { return e.kind() == 0xB0; });
    ASSERT_EQ (first.size(), 3u); // 64, 127 at step 2, 64 at step 3
    EXPECT_EQ (first[0].data1, 74);
    EXPECT_EQ (first[0].data2, 64);
    EXPECT_EQ (first[1].sample, 12000);
    EXPECT_EQ (first[1].data2, 127);

    settings.channel = 4;
    // Quarter note 1 is step 4, where the default song has a note. The closed gate keeps it out,
    // so that the one event left must be the controller.
    settings.gateClosed = true; // no notes, but the lanes still play
    const auto afterChange = renderSpan (engine, {true, 1.0, 120}, 100, settings, 0);
    ASSERT_EQ (afterChange.size(), 1u);
    // The value is still 64, as last sent, but the new channel has not had it yet. Status bytes
    // count channels from 0, so 0xB3 is channel 4.
    EXPECT_EQ (afterChange[0].status, 0xB3);
    EXPECT_EQ (afterChange[0].data2, 64);
}

TEST (Realtime, RenderingIntoAReservedBufferDoesNotAllocate)
{
    // A heavy load on purpose: every step plays four ratchets while both controller lanes run.
    Song song = defaultSong();
    song.shown[ratchetLane] = song.shown[cc1Lane] = song.shown[cc2Lane] = true;
    song.patterns[0].on.fill (true);
    song.patterns[0].ratchet.fill (4);
    SequencerEngine engine;
    engine.reset (48000, 1);
    engine.song = song;
    PlaySettings settings;
    settings.chainCount = 3;
    juce::MidiBuffer buffer;
    // The space is reserved before the guarded calls, since a buffer growing during a render would
    // count as an allocation. Clearing a MidiBuffer keeps its storage.
    buffer.ensureSize (8192);
    const auto renderTwoHundredBlocks = [&]
    {
        double ppq = 0;
        // 200 blocks of 512 are 102400 samples, about 4.27 quarter notes, so the render passes the
        // first bar and includes the chain's move to its second pattern.
        for (int block = 0; block < 200; ++block)
        {
            buffer.clear();
            engine.renderLiveRange ({true, ppq, 120}, 512, settings, EventSink::into (buffer, 0));
            ppq += 512 * 120.0 / (48000.0 * 60.0);
        }
    };
    EXPECT_NO_ALLOCATION (renderTwoHundredBlocks());
    EXPECT_NO_ALLOCATION (engine.sendAllNotesOff (2, EventSink::into (buffer, 0)));
}

TEST (Keys, HeldKeysTransposeOrGateAndLowKeysSwitchPatterns)
{
    const auto press = [] (KeyState& k, int mode, int note, int root = 0, const Edition& e = fullEdition)
    {
        const std::uint8_t m[3]{0x90, static_cast<std::uint8_t> (note), 100};
        handleKeyInput (k, mode, root, m, 3, e);
    };
    const auto release = [] (KeyState& k, int mode, int note)
    {
        const std::uint8_t m[3]{0x80, static_cast<std::uint8_t> (note), 0};
        handleKeyInput (k, mode, 0, m, 3);
    };

    // With root 2 the key 62 means no transposition, and 74 lies 12 semitones above it. Letting go
    // of 74 changes nothing, since in this mode the last key stays in force.
    KeyState keys;
    press (keys, keysTranspose, 62, 2);
    EXPECT_EQ (keys.keyTranspose, 0) << "key 62 is the root key of D";
    press (keys, keysTranspose, 74, 2);
    EXPECT_EQ (keys.keyTranspose, 12);
    release (keys, keysTranspose, 74);
    EXPECT_EQ (keys.keyTranspose, 12) << "Transpose latches";
    // Root 2 has its key at 62, above 60, but root 7 has it at 55, five below 60 and not seven
    // above.
    EXPECT_EQ (rootKey (7), 55);

    KeyState gate;
    // In Gate mode no held key means a closed gate, so a fresh state is silent until the first
    // press.
    EXPECT_TRUE (withKeyState ({}, gate, keysGate).gateClosed);
    press (gate, keysGate, 60);
    press (gate, keysGate, 65);
    // Key 65 had set a transposition of 5. With it gone, key 60 is still down, so the gate stays
    // open and the transposition returns to 0.
    release (gate, keysGate, 65);
    EXPECT_EQ (gate.keyTranspose, 0) << "Gate falls back to the newest held key";
    EXPECT_FALSE (withKeyState ({}, gate, keysGate).gateClosed);
    EXPECT_EQ (withKeyState ({}, gate, keysGate).transpose, 0);

    KeyState many;
    // Keys 40 to 56 are 17 presses for 16 places. Key 40 goes, and the list stays in order of
    // pressing with the oldest first.
    for (int note = 40; note < 57; ++note)
        press (many, keysTranspose, note);
    EXPECT_EQ (many.heldCount, 16);
    EXPECT_EQ (many.heldKeys[0], 41) << "the 17th key drops the oldest";

    KeyState switches;
    press (switches, keysOff, 26);
    EXPECT_EQ (switches.queuedPattern, -1) << "keys Off ignores key switches";
    // A low key picks a pattern and does not transpose: 26 asks for pattern 2, counted from 0. The
    // request shows in the queue, in patternRequest and in the settings the engine is given.
    press (switches, keysTranspose, 26);
    EXPECT_EQ (switches.queuedPattern, 2);
    EXPECT_EQ (switches.patternRequest.load(), 2);
    EXPECT_EQ (withKeyState ({}, switches, keysTranspose).pattern, 2);

    KeyState freeKeys;
    press (freeKeys, keysTranspose, 26, 0, freeEdition);
    EXPECT_EQ (freeKeys.queuedPattern, -1) << "the free edition has no key switches";
    // Ordinary transposing still works in this edition: key 48 is 12 below the root key 60.
    press (freeKeys, keysTranspose, 48, 0, freeEdition);
    EXPECT_EQ (freeKeys.keyTranspose, -12);

    // Key 62 was pressed above and never released, so there is still a held key for controller 123
    // to clear.
    const std::uint8_t allOff[3]{0xB0, 123, 0};
    handleKeyInput (keys, keysTranspose, 0, allOff, 3);
    EXPECT_EQ (keys.heldCount, 0);
}
} // namespace
