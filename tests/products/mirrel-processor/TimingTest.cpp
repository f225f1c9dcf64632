#include "MirrelHarness.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace mirrel_test;
using namespace kestrune::test;

constexpr double fs = 48000.0;

class MirrelTiming : public ProcessorTest
{
protected:
    TestPlayHead host;
};

/** The dry signal into the delay and nothing else out: each sound comes back once, one synced "1/4" later. */
const Settings echoOnly{{"delon", 1.0f},         {"dmix", 100.0f}, {"dfb", 0.0f},  {"dtsync", 1.0f},
                        {"ltime", 8.0f / 14.0f}, {"droute", 2.0f}, {"dlink", 1.0f}};

/** Where a burst that starts at `at` comes back, in samples from its start. */
int echoDelay (KestruneMirrelProcessor& p, TestPlayHead& host, std::optional<double> bpm, double seconds)
{
    host.bpm = bpm;
    std::vector<float> in (size_t (fs * seconds), 0.0f);
    const size_t at = size_t (fs * 0.1);
    const auto burst = sine (1000.0, fs, 240, 0.3f);
    std::copy (burst.begin(), burst.end(), in.begin() + long (at));
    const auto out = render (p, in).left;
    return firstAbove (std::span (out).subspan (at), 0.05f) - p.getLatencySamples();
}

TEST_F (MirrelTiming, HostTempoIsClampedAndSetsTheSyncedTimes)
{
    struct Case
    {
        const char* name;
        std::optional<double> bpm;
        double used;
    };
    const std::vector<Case> cases{
        {"no tempo", std::nullopt, 120.0},
        {"90 BPM", 90.0, 90.0},
        {"500 BPM runs at 300", 500.0, 300.0},
        {"not a number counts as none", std::numeric_limits<double>::quiet_NaN(), 120.0},
        {"infinite counts as none", std::numeric_limits<double>::infinity(), 120.0},
    };
    for (const auto& c : cases)
    {
        auto p = makeProcessor ({dryOnly, echoOnly}, fs);
        p->setPlayHead (&host);
        const int delay = echoDelay (*p, host, c.bpm, 1.0);
        EXPECT_DOUBLE_EQ (p->currentTempo(), c.used) << c.name;
        EXPECT_NEAR (delay, fs * 60.0 / c.used, 4.0) << c.name << ": a quarter note";
        p->setPlayHead (nullptr);
    }

    // 10 BPM is taken as 20, whose quarter note (3 s) is too long to wait for here.
    auto slow = makeProcessor ({dryOnly}, fs);
    slow->setPlayHead (&host);
    host.bpm = 10.0;
    render (*slow, silence (256));
    EXPECT_DOUBLE_EQ (slow->currentTempo(), 20.0);
    slow->setPlayHead (nullptr);
}

TEST_F (MirrelTiming, TempoChangeMovesTheSyncedDelayFromTheNextBlock)
{
    auto p = makeProcessor ({dryOnly, echoOnly}, fs);
    p->setPlayHead (&host);
    EXPECT_NEAR (echoDelay (*p, host, 120.0, 0.8), fs * 0.5, 4.0);
    // The delay glides to its new time; a burst after the glide comes back at the new quarter note.
    render (*p, silence (int (fs)));
    EXPECT_NEAR (echoDelay (*p, host, 90.0, 1.0), fs * 60.0 / 90.0, 4.0);
    p->setPlayHead (nullptr);
}

/** Windowed RMS of a signal. */
std::vector<double> envelope (std::span<const float> x, int window)
{
    std::vector<double> e;
    for (size_t i = 0; i + size_t (window) <= x.size(); i += size_t (window))
        e.push_back (rms (x.subspan (i, size_t (window))));
    return e;
}

TEST_F (MirrelTiming, RoutedLfoMovesTheHeardLevel)
{
    // "Mod Rate" 0.5 free is a 1 s period. Routed at amount 1 the LFO swings "dry" over its whole travel, from
    // silence to +6 dB; "lfoon" off leaves it where it is, and so does a route to a parameter the chain does not
    // read through the LFO.
    struct Case
    {
        const char* name;
        const char* routing;
        float lfoOn;
        bool moves;
    };
    const std::vector<Case> cases{
        {"routed", R"([{"paramId": "dry", "amount": 1}])", 1.0f, true},
        {"routed, negative", R"([{"paramId": "dry", "amount": -1}])", 1.0f, true},
        {"Mod On off", R"([{"paramId": "dry", "amount": 1}])", 0.0f, false},
        {"no route", "[]", 1.0f, false},
        {"a route to the delay time", R"([{"paramId": "ltime", "amount": 1}])", 1.0f, false},
    };
    const auto in = sine (1000.0, fs, int (fs * 3), 0.2f);
    for (const auto& c : cases)
    {
        auto p = makeProcessor ({dryOnly, {{"lfosync", 0.0f}, {"lforate", 0.5f}, {"lfoon", c.lfoOn}}}, fs);
        ASSERT_TRUE (p->setLfoRoutingJson (c.routing));
        const auto out = render (*p, in).left;
        const auto e = envelope (std::span (out).subspan (size_t (fs)), 480); // 10 ms windows over 2 s
        const double loudest = *std::max_element (e.begin(), e.end());
        const double quietest = *std::min_element (e.begin(), e.end());
        if (! c.moves)
        {
            EXPECT_LT (loudest / quietest, 1.05) << c.name;
            continue;
        }
        EXPECT_GT (loudest, 0.2 * std::sqrt (0.5) * 1.8) << c.name << ": near +6 dB at the top";
        EXPECT_LT (quietest, 0.2 * std::sqrt (0.5) * 0.1) << c.name << ": near silence at the bottom";
        // One swing a second: the loudest windows of the two seconds lie one period apart.
        const auto first = std::max_element (e.begin(), e.begin() + 100),
                   second = std::max_element (e.begin() + 100, e.end());
        EXPECT_NEAR (double (second - first) * 0.01, 1.0, 0.03) << c.name;
    }
}

TEST_F (MirrelTiming, RoutedParametersAreRefreshedWithinLongBlocks)
{
    // At the fastest "Mod Rate" (30 ms) an LFO read once per 4096-sample block could not be heard as a swing; read
    // every 64 samples it swings some three times within one block.
    auto p = makeProcessor ({dryOnly, {{"lfosync", 0.0f}, {"lforate", 1.0f}}}, fs, 4096);
    ASSERT_TRUE (p->setLfoRoutingJson (R"([{"paramId": "dry", "amount": 1}])"));
    const auto out = render (*p, sine (2000.0, fs, 4096 * 12, 0.2f), 4096).left;
    const auto e = envelope (std::span (out).subspan (4096 * 10, 4096), 96); // 2 ms windows of one block
    EXPECT_GT (*std::max_element (e.begin(), e.end()) / *std::min_element (e.begin(), e.end()), 4.0);
}

TEST_F (MirrelTiming, SyncedLfoFollowsTheHostBeat)
{
    // "Mod Rate" 0.8 synced is "1/4": one cycle a beat, phase 0 on every beat while the host plays.
    auto p = makeProcessor ({dryOnly, {{"lfosync", 1.0f}, {"lforate", 0.8f}}}, fs, 512);
    p->setPlayHead (&host);
    host.playing = true;
    double beat = 2.25;
    const auto playFor = [&] (int blocks, double bpm)
    {
        host.bpm = bpm;
        for (int b = 0; b < blocks; ++b)
        {
            host.beat = beat;
            render (*p, silence (512), 512);
            beat += 512 * bpm / (60.0 * fs);
        }
    };
    const auto phaseError = [&]
    {
        const double e = p->lfoPhase() - (beat - std::floor (beat));
        return std::abs (e - std::round (e));
    };
    playFor (1, 120.0);
    EXPECT_LT (phaseError(), 0.002) << "it snaps to the host when the transport starts";
    playFor (40, 120.0);
    EXPECT_LT (phaseError(), 0.002);
    playFor (40, 90.0);
    EXPECT_LT (phaseError(), 0.002) << "a tempo change keeps it on the beat";
    beat = 17.5; // a host loop or a seek
    playFor (1, 90.0);
    EXPECT_LT (phaseError(), 0.002) << "it snaps to the new position";
    p->setPlayHead (nullptr);
}
} // namespace

namespace
{
TEST_F (MirrelTiming, LinkedDelaySidesTakeTheTimeOfTheLastTouchedSide)
{
    // "1/4" on the left, "1/8" on the right, at 120 BPM: 0.5 s and 0.25 s.
    auto p = makeProcessor ({dryOnly, echoOnly, {{"ltime", 8.0f / 14.0f}}}, fs);
    set (*p, "rtime", 5.0f / 14.0f);
    EXPECT_EQ (p->leadingDelaySide(), 1);
    EXPECT_NEAR (echoDelay (*p, host, std::nullopt, 0.6), fs * 0.25, 4.0) << "the right side leads";

    // Switching the link on again hands the lead to the left side; a saved state keeps whichever leads.
    set (*p, "dlink", 0.0f);
    set (*p, "dlink", 1.0f);
    EXPECT_EQ (p->leadingDelaySide(), 0);
    set (*p, "rtime", 4.0f / 14.0f);
    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    auto restored = makeProcessor ({dryOnly}, fs);
    restored->setStateInformation (saved.getData(), int (saved.getSize()));
    EXPECT_EQ (restored->leadingDelaySide(), 1);
}

TEST_F (MirrelTiming, MixerLinkMovesTheOtherLevelOnce)
{
    auto p = makeProcessor ({}, fs);
    const auto value = [&] (const char* id) { return p->parameterState().getRawParameterValue (id)->load(); };
    set (*p, "dry", 40.0f);
    EXPECT_FLOAT_EQ (value ("grains"), 65.0f) << "unlinked";
    set (*p, "mlink", 1.0f);
    EXPECT_NEAR (value ("grains"), 40.0f, 0.05f) << "switching the link on copies dry into grains";
    set (*p, "grains", 90.0f);
    EXPECT_NEAR (value ("dry"), 90.0f, 0.05f);
    set (*p, "dry", 12.5f);
    EXPECT_NEAR (value ("grains"), 12.5f, 0.05f);
}

TEST_F (MirrelTiming, LfoTextsTravelWithTheStateAndUnusableTextChangesNothing)
{
    auto p = makeProcessor ({}, fs);
    const auto revision = p->lfoStateRevision();
    EXPECT_FALSE (p->setLfoRoutingJson ("{not json"));
    EXPECT_FALSE (p->setLfoBreakpointsJson (R"({"points": []})"));
    ASSERT_TRUE (p->setLfoRoutingJson (R"([{"paramId": "filter", "depth": 0.3}])"));
    const auto shape = R"({"version": 1, "points": [{"x": 0.0, "y": 0.5, "curve": 0.0, "hold": true}]})";
    ASSERT_TRUE (p->setLfoBreakpointsJson (shape));
    EXPECT_EQ (p->lfoStateRevision(), revision) << "the page's own edits are not announced back to it";

    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    auto restored = makeProcessor ({}, fs);
    const auto before = restored->lfoStateRevision();
    restored->setStateInformation (saved.getData(), int (saved.getSize()));
    EXPECT_EQ (restored->lfoStateRevision(), before + 1);
    EXPECT_EQ (restored->getLfoBreakpointsJson(), shape);
    // The older "depth" form was read as twice its depth and is stored as an amount.
    const auto routes = qel::mirrel::LfoRouting::fromJson (restored->getLfoRoutingJson());
    ASSERT_TRUE (routes.has_value() && routes->size() == 1);
    EXPECT_EQ ((*routes)[0].paramId, "filter");
    EXPECT_NEAR ((*routes)[0].amount, 0.6f, 1e-6f);
    EXPECT_TRUE (restored->setLfoRoutingJson (""));
    EXPECT_EQ (restored->getLfoRoutingJson(), "[]") << "an empty text clears the routes";
}
} // namespace
