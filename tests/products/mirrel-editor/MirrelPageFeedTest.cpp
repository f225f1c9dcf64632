/*
 * Runs the page's side of the Mirrel editor without a page: a fixture builds a processor and a
 * feed over it, calls the feed's natives by name and collects the events that one tick sends. A
 * test typically sets parameters or plays audio into the processor, ticks the feed and then judges
 * that tick's events or a native's answer. The feed remembers what it has sent and read, so the
 * outcome of a tick depends on the ticks, edits and audio before it, and the order of steps within
 * a test matters.
 */
#include "editor/MirrelPageFeed.h"

#include "KestruneMirrelProcessor.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qel::mirrel::KestruneMirrelProcessor;
using qel::mirrel::MirrelPageFeed;
using namespace kestrune::test;

/** The processor, the page's side of its editor over it with a loop hand that only records what it was given, and
    the events of the last tick in their order. */
class MirrelPage : public ::testing::Test
{
protected:
    // Comes first because members are built in order and destroyed in reverse: JUCE is up before
    // the processor and the feed exist and stays up until both are gone.
    juce::ScopedJuceInitialiser_GUI messageThread;
    // The processor's and the loops' folders lie in here, so it has to outlive both the processor
    // and the feed.
    TestHome home;
    static constexpr double fs = 48000;
    static constexpr int blockSize = 512;
    std::unique_ptr<KestruneMirrelProcessor> processor =
        std::make_unique<KestruneMirrelProcessor> (home.folder().getChildFile ("Kestrune"));
    // Filled by the loop hand given to the feed below. The hand captures the fixture, so it reads
    // dragAnswer afresh at each drag and a test may change the answer between exports.
    std::vector<juce::File> dragged, revealed;
    bool dragAnswer = true;
    // Works on the processor above, so it is declared after it and destroyed before it.
    std::unique_ptr<MirrelPageFeed> feed = std::make_unique<MirrelPageFeed> (
        *processor,
        MirrelPageFeed::LoopHand{[this] (const juce::File& f)
                                 {
                                     dragged.push_back (f);
                                     return dragAnswer;
                                 },
                                 [this] (const juce::File& f) { revealed.push_back (f); },
                                 home.folder().getChildFile ("Loops")},
        [] { return 0.0; });
    MirrelPageFeed::Options natives = feed->addNatives (feed->addHeaderTools ({}));
    std::vector<std::pair<juce::String, juce::var>> events;

    MirrelPage() { processor->prepareToPlay (fs, blockSize); }

    // Takes the value in the parameter's own range and converts it, since the host's side of a
    // parameter speaks 0..1. An unknown id fails the test but returns from this helper only; the
    // calling test goes on.
    void set (const char* id, float value)
    {
        auto* parameter = processor->parameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Serves natives that complete before they return: the completion writes into a local, which
    // is handed back at once. A native that has not answered by then gives a void var, and a name
    // that was never added throws from at().
    juce::var call (const char* native, const juce::Array<juce::var>& args = {})
    {
        juce::var answer;
        natives.getNativeFunctions().at (native) (args, [&answer] (juce::var result) { answer = result; });
        return answer;
    }

    // Drops the events of the tick before, so names() and last() speak of the newest tick alone.
    // Passing false stands for a hidden editor.
    void tick (bool showing = true)
    {
        events.clear();
        feed->tick ([this] (const juce::Identifier& name, const juce::var& payload)
                    { events.emplace_back (name.toString(), payload); },
                    showing);
    }

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> out;
        for (const auto& [name, payload] : events)
            out.push_back (name);
        return out;
    }

    // Gives a void var when the latest tick did not send the event; tests use that to tell silence
    // from a reading. Were an event sent twice in a tick, the first payload would be returned.
    juce::var last (const char* event) const
    {
        for (const auto& [name, payload] : events)
            if (name == event)
                return payload;
        return {};
    }

    // Feeds a mono signal to both channels and drops the output. Half a second, 24000 samples,
    // makes 46 full blocks and a last one of 448.
    void play (const std::vector<float>& x)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < x.size(); start += blockSize)
        {
            const int n = int (std::min (size_t (blockSize), x.size() - start));
            // Shrinks the buffer for a short last block without allocating, as n never exceeds the
            // size it was made with. The input is copied in anew each time because processBlock
            // works in place.
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, x.data() + start, n);
            processor->processBlock (buffer, midi);
        }
    }
};

TEST_F (MirrelPage, KnobTextsFollowTheSyncSwitchesAndTheLeadingDelaySide)
{
    struct Case
    {
        const char* id;
        std::vector<std::pair<const char*, float>> settings; // in the order they are made
        const char* text;
    };
    // Nothing is reset between the rows, so the first "size" row, which reads the default, must
    // stay ahead of those that set it. The second linked row starts with ltime at 0 and rtime at 1
    // from the row before; going by way of 0.2 and 0.5 makes both end values real changes.
    const Case cases[] = {
        {"size", {}, "120 ms"}, // the middle of 30..1000 ms skewed about 120
        {"size", {{"size", 1}}, "1.00 s"},
        {"size", {{"size", 0}}, "30 ms"},
        {"density", {}, "1/4T"}, // row round(18 × (1 - 7/18)) = 11
        {"lforate", {{"lfosync", 1}, {"lforate", 0}}, "4"},
        {"lforate", {{"lfosync", 1}, {"lforate", 1}}, "1/8"},
        {"lforate", {{"lfosync", 0}, {"lforate", 0}}, "8000 ms"}, // the free period's ends
        {"lforate", {{"lfosync", 0}, {"lforate", 1}}, "30.0 ms"},
        {"ltime", {{"dtsync", 1}, {"dlink", 0}, {"ltime", 0}}, "1/32"},
        {"ltime", {{"dtsync", 0}, {"dlink", 0}, {"ltime", 1}}, "2.00 s"},
        {"ltime", {{"dtsync", 0}, {"dlink", 0}, {"ltime", 0.5f}}, "300 ms"}, // the middle of 20..2000 ms
        // Linked: both knobs show the side touched last.
        {"rtime", {{"dtsync", 1}, {"dlink", 1}, {"rtime", 1}, {"ltime", 0}}, "1/32"},
        {"ltime", {{"dtsync", 1}, {"dlink", 1}, {"ltime", 0.2f}, {"ltime", 0}, {"rtime", 0.5f}, {"rtime", 1}}, "1/1."},
        {"rtime", {{"dtsync", 1}, {"dlink", 0}, {"ltime", 0}, {"rtime", 1}}, "1/1."},
        {"dtype", {{"dtype", 2}}, "Ping Pong"},
        {"no.such.parameter", {}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " -> " << c.text);
        for (const auto& [id, value] : c.settings)
            set (id, value);
        EXPECT_EQ (feed->knobText (c.id), c.text);
    }
}

TEST_F (MirrelPage, TheFirstTickSendsEveryReadingAndLaterTicksOnlyWhatChanged)
{
    tick();
    EXPECT_EQ (names(),
               (std::vector<juce::String>{"grainTempo", "lfoPhase", "grainCosmos", "lfoBreakpoints", "lfoRouting"}));
    EXPECT_EQ (double (last ("grainTempo")["bpm"]), 120.0); // no host tempo yet
    EXPECT_FALSE (bool (last ("grainTempo")["loopWaiting"]));
    ASSERT_TRUE (last ("lfoPhase").isDouble()); // a bare number
    EXPECT_GE (double (last ("lfoPhase")), 0.0);
    EXPECT_LT (double (last ("lfoPhase")), 1.0);
    EXPECT_TRUE (last ("grainCosmos")["grains"].isArray()); // the meters' first reading, without grains
    EXPECT_EQ (last ("lfoBreakpoints").toString(), processor->getLfoBreakpointsJson());
    EXPECT_TRUE (last ("lfoBreakpoints").toString().contains ("\"points\""));

    // Nothing played, so nothing moved; and the page's own edits are not echoed back.
    const juce::String shape = R"({"version": 1, "points": [{"x": 0.0, "y": 1.0, "curve": 0.0, "hold": true}]})";
    EXPECT_TRUE (bool (call ("lfoSetBreakpoints", {shape})));
    EXPECT_TRUE (bool (call ("lfoRoutingSet", {R"([{"paramId": "filter", "amount": 0.5}])"})));
    tick();
    EXPECT_EQ (names(), std::vector<juce::String>{});

    // A restored state or preset is; while the editor is hidden nothing goes out, and once it shows again every
    // reading does, with the texts that waited.
    processor->restoreLfoFromState();
    // The hidden tick must not use up the restored texts: they have to be still waiting for the
    // tick after it.
    tick (false);
    EXPECT_EQ (names(), std::vector<juce::String>{});
    tick();
    EXPECT_EQ (names(),
               (std::vector<juce::String>{"grainTempo", "lfoPhase", "grainCosmos", "lfoBreakpoints", "lfoRouting"}));
    // The shape comes back from the state character for character. The routing is held against the
    // processor's own text instead, and searched for the target set above.
    EXPECT_EQ (last ("lfoBreakpoints").toString(), shape);
    EXPECT_EQ (last ("lfoRouting").toString(), processor->getLfoRoutingJson());
    EXPECT_TRUE (last ("lfoRouting").toString().contains ("filter"));
}

TEST_F (MirrelPage, TheLfoSettersKeepWhatTheyCannotUseAndSaySo)
{
    const auto shape = call ("lfoGetBreakpoints").toString();
    ASSERT_TRUE (shape.contains ("\"points\""));
    const juce::String routes = R"([{"paramId": "size", "amount": -0.25}])";
    // A valid routing goes in first, so that the refusals below have something they could wrongly
    // wipe out.
    EXPECT_TRUE (bool (call ("lfoRoutingSet", {routes})));
    EXPECT_EQ (call ("lfoRoutingGet").toString(), routes);

    // Unusable or missing text keeps the shape and the routes, and answers false.
    for (const auto& args :
         {juce::Array<juce::var>{"not json"}, juce::Array<juce::var>{R"({"points": []})"}, juce::Array<juce::var>{}})
    {
        SCOPED_TRACE (args.isEmpty() ? juce::String ("none") : args[0].toString());
        EXPECT_FALSE (bool (call ("lfoSetBreakpoints", args)));
        EXPECT_EQ (call ("lfoGetBreakpoints").toString(), shape);
    }
    EXPECT_FALSE (bool (call ("lfoRoutingSet", {"{"})));
    // This one parses, but is a single object where the setter takes an array of routes.
    EXPECT_FALSE (bool (call ("lfoRoutingSet", {R"({"paramId": "size"})"})));
    EXPECT_EQ (call ("lfoRoutingGet").toString(), routes);

    // A shape is stored as the page wrote it; an empty routing text, as a missing argument gives, clears.
    const juce::String held = R"({"version": 1, "points": [{"x": 0.0, "y": 0.5, "curve": 0.0, "hold": true}]})";
    EXPECT_TRUE (bool (call ("lfoSetBreakpoints", {held})));
    EXPECT_EQ (call ("lfoGetBreakpoints").toString(), held);
    EXPECT_TRUE (bool (call ("lfoRoutingSet")));
    EXPECT_EQ (call ("lfoRoutingGet").toString(), "[]");
}

TEST_F (MirrelPage, GrainsStreamWhileShowingAndThoseWrittenWhileHiddenAreNeverSent)
{
    const auto& engine = processor->grainEngine();
    const auto tone = sine (220, fs, int (0.5 * fs), 0.5f);

    play (tone);
    tick (false);
    // Holds too if the event was not sent at all, since a void var has size 0.
    EXPECT_EQ (last ("grainCosmos").size(), 0);
    // Even a hidden tick moves the read index up to the engine's counter. Otherwise the grains of
    // this first tone would pile up and go out when the editor shows again.
    EXPECT_EQ (feed->grainReadIndex(), engine.displayCounter());
    ASSERT_GT (engine.displayCounter(), 0u) << "the default patch starts grains";

    // Taken after the hidden tick, so the difference below counts the grains of the second tone
    // only.
    const auto before = engine.displayCounter();
    play (tone);
    const auto fresh = engine.displayCounter() - before;
    tick();
    const auto cosmos = last ("grainCosmos");
    ASSERT_TRUE (cosmos.isObject());
    // One tick carries at most 48 grains: 20 fresh ones would give 20, and 60 would give 48.
    EXPECT_EQ (cosmos["grains"].size(), int (std::min (fresh, 48u)));
    EXPECT_GT (double (cosmos["level"]), 0.0);
    EXPECT_GT (double (cosmos["dry"]), 0.1);
    for (const auto& grain : *cosmos["grains"].getArray())
    {
        // Stops the test on a wrong size, because the checks below index into the grain.
        ASSERT_EQ (grain.size(), 6);
        EXPECT_GT (double (grain[3]), 0.0) << "a length in seconds";
        EXPECT_LE (double (grain[3]), 1.0);
        EXPECT_GE (double (grain[1]), -1.0);
        EXPECT_LE (double (grain[1]), 1.0);
        EXPECT_TRUE (int (grain[4]) == 0 || int (grain[4]) == 1);
    }
}

TEST_F (MirrelPage, AFieldThatFellSilentHearsNothingMoreUntilSoundComesBack)
{
    const auto tone = sine (220, fs, int (0.5 * fs), 0.5f);
    play (tone);
    tick();
    play (tone); // the first grains sound only once the buffer holds a grain's length
    tick();
    ASSERT_GT (last ("grainCosmos")["grains"].size(), 0);

    // Silence until the tails (delay, reverb, the grains' own) have died and the meters read nothing: then the
    // grain display goes quiet, until the tone brings grains back.
    const std::vector<float> silence (size_t (fs / 2), 0.0f);
    int silentTicks = 0;
    // Goes on for up to 40 half seconds but stops at three quiet ticks in a row. Any tick that
    // still sends sets the count back to 0, so a short gap between two echoes does not pass for
    // rest.
    for (int half = 0; half < 40 && silentTicks < 3; ++half)
    {
        play (silence);
        tick();
        silentTicks = last ("grainCosmos").isVoid() ? silentTicks + 1 : 0;
    }
    ASSERT_EQ (silentTicks, 3) << "the meters did not come to rest within 20 s of silence";
    EXPECT_EQ (processor->grainPeakLevel(), 0.0f);
    EXPECT_EQ (processor->dryPeakLevel(), 0.0f);

    // Only the second of these ticks is judged, which leaves the field the first half second of
    // tone to wake up.
    play (tone);
    tick();
    play (tone);
    tick();
    EXPECT_GT (last ("grainCosmos")["grains"].size(), 0);
    EXPECT_GT (double (last ("grainCosmos")["dry"]), 0.1);
}

TEST_F (MirrelPage, TheLfoPhaseGoesOutWhileModOnIsOn)
{
    tick();
    ASSERT_TRUE (last ("lfoPhase").isDouble()) << "the first tick places the phase";

    // The LFO turns in every case (the host stands still, nothing comes in); the page sees it turn while Mod On is
    // on, routed or not.
    const juce::String routed = R"([{"paramId": "size", "amount": 0.5}])";
    const struct
    {
        const char* what;
        juce::String routes;
        float modOn;
        bool sent;
    } cases[] = {
        {"no route", "[]", 1.0f, true},
        {"a route", routed, 1.0f, true},
        {"a route with Mod On off", routed, 0.0f, false},
        {"no route with Mod On off", "[]", 0.0f, false},
    };
    const std::vector<float> silence (size_t (fs / 10), 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case sets both the routes and Mod On, so none depends on what the one before left
        // behind.
        ASSERT_TRUE (bool (call ("lfoRoutingSet", {c.routes})));
        set ("lfoon", c.modOn);
        const float before = processor->lfoPhase();
        play (silence);
        // Without this check a stopped LFO would pass the cases that expect no phase, for the
        // wrong reason.
        ASSERT_NE (processor->lfoPhase(), before) << "the LFO stood still";
        tick();
        EXPECT_EQ (last ("lfoPhase").isDouble(), c.sent);
    }
}

TEST_F (MirrelPage, LoopExportWritesAFileOnlyForAWholeLoopThenDragsOrShowsIt)
{
    EXPECT_FALSE (bool (call ("loopExport", {"reveal"}))); // nothing marked yet
    EXPECT_FALSE (bool (call ("loopExport", {"drag"})));
    EXPECT_TRUE (dragged.empty() && revealed.empty());

    play (sine (220, fs, int (1.5 * fs), 0.5f));
    const std::int64_t length = std::int64_t (fs); // one second, well inside what was recorded
    // The mark is a start, counted in samples since recording began, and a length. With 72000
    // samples written it starts at 24000 and ends at the newest sample.
    processor->loopRecorder().setLoopMark (std::int64_t (processor->loopRecorder().writeCount()) - length, length);

    struct Case
    {
        juce::Array<juce::var> args;
        // What the drag hand will return. The rows that do not drag set it to false and still
        // expect true, which shows that their answer does not come from it.
        bool dragAnswer;
        bool answer;
        bool drags;
    };
    const Case cases[] = {
        {{"drag"}, true, true, true},
        {{"drag"}, false, false, true}, // a cancelled drag: its answer, the file stays
        {{"reveal"}, false, true, false},
        {{"Drag"}, false, true, false}, // only "drag" drags
        {{}, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.isEmpty() ? juce::String ("none") : c.args[0].toString());
        dragged.clear();
        revealed.clear();
        dragAnswer = c.dragAnswer;
        EXPECT_EQ (bool (call ("loopExport", c.args)), c.answer);
        const auto& handed = c.drags ? dragged : revealed;
        // Both lists were emptied for this case, so one entry means one call; it also guards the
        // index below.
        ASSERT_EQ (handed.size(), 1u);
        EXPECT_TRUE (handed[0].existsAsFile());
        // The samples alone take 2 × 3 × 48000 = 288000 bytes, and the file's header puts a
        // complete file above that.
        EXPECT_GT (handed[0].getSize(), 2 * 3 * length); // 24-bit stereo
        EXPECT_EQ (handed[0].getParentDirectory(), home.folder().getChildFile ("Loops"));
    }
    // One file for each of the five cases: an export never overwrites an earlier one, and the
    // cancelled drag leaves its file too.
    EXPECT_EQ (home.folder().getChildFile ("Loops").getNumberOfChildFiles (juce::File::findFiles), 5);
}

TEST_F (MirrelPage, ClosingTheEditorSwitchesTheCapturesOff)
{
    call ("tunerSetOpen", {true});
    call ("eqSpectrumSetOpen", {true});
    // Shows that the capture really was on, so that finding it off below proves something.
    EXPECT_TRUE (processor->spectrumCapture().isOpen());
    // Destroying the feed has to release the captures itself. The processor lives on and can still
    // be asked.
    feed.reset(); // the page never closed its tools
    EXPECT_FALSE (processor->spectrumCapture().isOpen());
}
} // namespace
