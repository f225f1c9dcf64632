#include "shared/services/header/HeaderToolsFeed.h"

#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace qel::plugin::webface
{
namespace
{
    constexpr double tickMs = 22.0;

    /** The processor's three sources, the header tools over them, a clock the test turns, and the events of the
        last tick. */
    struct Header
    {
        explicit Header (double sampleRate)
            : fs (sampleRate)
        {
            tuner->prepare (fs);
            spectrum->prepare (fs);
            feed = std::make_unique<HeaderToolsFeed> (*tuner, *spectrum, mute, [this] { return clockMs; });
            options = feed->bridge ({});
        }

        /** Calls a native the way the page does, through the options that the browser would be built from. */
        juce::var call (const char* native, const juce::Array<juce::var>& args = {})
        {
            juce::var answer;
            options.getNativeFunctions().at (native) (args, [&answer] (juce::var result) { answer = result; });
            return answer;
        }

        void tick (double ms = tickMs)
        {
            clockMs += ms;
            events.clear();
            feed->poll ([this] (const juce::Identifier& name, const juce::var& payload)
                        { events.emplace_back (name.toString(), payload); });
        }

        juce::var last (const char* event) const
        {
            for (const auto& [name, payload] : events)
                if (name == event)
                    return payload;
            return {};
        }

        /** Plays x into both captures in slices of one tick, ticking after each; answers the events named. */
        std::vector<juce::var> play (const std::vector<float>& x, const char* event)
        {
            std::vector<juce::var> seen;
            const auto slice = static_cast<size_t> (fs * tickMs * 0.001);
            for (size_t start = 0; start < x.size(); start += slice)
            {
                const int n = static_cast<int> (std::min (slice, x.size() - start));
                tuner->push (x.data() + start, nullptr, n);
                spectrum->captureSpectrum (x.data() + start, nullptr, n);
                tick();
                seen.push_back (last (event));
            }
            return seen;
        }

        std::vector<double> db()
        {
            std::vector<double> levels;
            if (const auto* array = last ("eqSpectrum")["db"].getArray())
                for (const auto& v : *array)
                    levels.push_back (v);
            return levels;
        }

        double fs;
        std::unique_ptr<fx::TunerFeed> tuner = std::make_unique<fx::TunerFeed>();
        std::unique_ptr<fx::SpectrumCapture> spectrum = std::make_unique<fx::SpectrumCapture>();
        std::atomic<bool> mute{false};
        double clockMs = 5000.0;
        std::unique_ptr<HeaderToolsFeed> feed;
        juce::WebBrowserComponent::Options options;
        std::vector<std::pair<juce::String, juce::var>> events;
    };

    std::vector<float> seconds (double s, double fs, double hz = 0.0, float amplitude = 0.5f)
    {
        const auto n = static_cast<int> (s * fs);
        return hz > 0.0 ? kestrune::test::sine (hz, fs, n, amplitude) : kestrune::test::silence (n);
    }

    void expectNoNote (const juce::var& event)
    {
        EXPECT_FALSE (static_cast<bool> (event["signal"]));
        EXPECT_FALSE (static_cast<bool> (event["holding"]));
        EXPECT_EQ (event["note"].toString(), "C");
        EXPECT_EQ (static_cast<int> (event["octave"]), -1);
        EXPECT_EQ (static_cast<double> (event["cents"]), 0.0);
        EXPECT_EQ (static_cast<double> (event["hz"]), 0.0);
    }

    /** The point whose frequency, 20 x 1000^(k / 159) Hz, lies nearest to hz on a log scale. */
    int nearestPoint (double hz)
    {
        return static_cast<int> (std::lround (159.0 * std::log (hz / 20.0) / std::log (1000.0)));
    }

    double pointHz (int k)
    {
        return 20.0 * std::pow (1000.0, k / 159.0);
    }

    // A sine of amplitude 1 in the middle of a bin, under a Hann window summing to 2047.5: 1023.75 / 1024 of a full
    // scale reading in its bin, half of that in each neighbour.
    const double centreBinDb = 20.0 * std::log10 (2047.5 / 2.0 / 1024.0);

    double tiltDb (double hz)
    {
        return 4.5 * std::log (hz / 1000.0);
    }
} // namespace

TEST (HeaderToolsFeed, TunerNamesTheNoteOfASineAndItsCents)
{
    struct Case
    {
        double fs, hz;
        const char* note;
        int octave;
        double nominalHz;
    };
    for (const auto& c :
         {Case{44100, 440.0, "A", 4, 440.0}, Case{44100, 445.0, "A", 4, 440.0}, Case{48000, 466.0, "A#", 4, 466.1638},
          Case{96000, 82.0, "E", 2, 82.4069}, Case{48000, 1046.5, "C", 6, 1046.502}})
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.fs);
        Header header (c.fs);
        header.call ("tunerSetMute", {true});
        header.call ("tunerSetOpen", {true});

        const auto events = header.play (seconds (0.5, c.fs, c.hz), "tuner");
        expectNoNote (events.front()); // fewer than 2048 samples captured since opening
        const auto& e = events.back();
        EXPECT_TRUE (static_cast<bool> (e["signal"]));
        EXPECT_FALSE (static_cast<bool> (e["holding"]));
        EXPECT_EQ (e["note"].toString(), c.note);
        EXPECT_EQ (static_cast<int> (e["octave"]), c.octave);
        // 445 Hz: 1200 log2 (445 / 440) = +19.56 cents.
        EXPECT_NEAR (static_cast<double> (e["cents"]), 1200.0 * std::log2 (c.hz / c.nominalHz), 1.0);
        EXPECT_NEAR (static_cast<double> (e["hz"]), c.hz, c.hz * 0.0006); // one cent
        EXPECT_TRUE (static_cast<bool> (e["mute"]));
    }
}

TEST (HeaderToolsFeed, SilenceShowsNoNoteAndAStoppedToneIsHeldForASecond)
{
    Header header (48000);
    header.call ("tunerSetOpen", {true});
    for (const auto& e : header.play (seconds (0.5, 48000), "tuner"))
        expectNoNote (e);

    EXPECT_TRUE (static_cast<bool> (header.play (seconds (0.5, 48000, 220.0), "tuner").back()["signal"]));

    // The held A3 runs for the 45 ticks of 22 ms that stay below a second since the last accepted reading.
    const auto afterwards = header.play (seconds (2.0, 48000), "tuner");
    int heldTicks = 0;
    for (const auto& e : afterwards)
    {
        if (static_cast<bool> (e["holding"]))
        {
            ++heldTicks;
            EXPECT_EQ (e["note"].toString(), "A");
            EXPECT_EQ (static_cast<int> (e["octave"]), 3);
        }
        else if (heldTicks > 0)
        {
            break;
        }
    }
    EXPECT_EQ (heldTicks, 45);
    expectNoNote (afterwards.back());
}

TEST (HeaderToolsFeed, NativesSwitchTheCapturesAndClosingStopsTheEvents)
{
    Header header (44100);

    // A missing argument counts as false.
    const auto closed = header.call ("tunerSetOpen");
    EXPECT_FALSE (static_cast<bool> (closed["open"]));
    EXPECT_FALSE (static_cast<bool> (closed["mute"]));
    const auto muted = header.call ("tunerSetMute", {true});
    EXPECT_FALSE (static_cast<bool> (muted["open"]));
    EXPECT_TRUE (static_cast<bool> (muted["mute"]));
    EXPECT_TRUE (header.mute.load());
    EXPECT_FALSE (static_cast<bool> (header.call ("tunerSetMute")["mute"]));

    header.tick();
    EXPECT_TRUE (header.events.empty()) << "nothing is open";

    EXPECT_TRUE (static_cast<bool> (header.call ("tunerSetOpen", {true})["open"]));
    EXPECT_TRUE (header.tuner->isEnabled());
    header.tick();
    ASSERT_EQ (header.events.size(), 1u);
    EXPECT_EQ (header.events[0].first, "tuner");

    const auto spectrumAnswer = header.call ("eqSpectrumSetOpen", {true});
    EXPECT_TRUE (spectrumAnswer.isBool() && static_cast<bool> (spectrumAnswer)) << "answers open, not the tool state";
    EXPECT_TRUE (header.spectrum->isOpen());
    header.tick();
    ASSERT_EQ (header.events.size(), 2u);
    EXPECT_EQ (header.events[0].first, "tuner") << "the tuner step comes first";
    EXPECT_EQ (header.events[1].first, "eqSpectrum");

    const auto spectrumClosed = header.call ("eqSpectrumSetOpen");
    EXPECT_TRUE (spectrumClosed.isBool() && ! static_cast<bool> (spectrumClosed));
    header.call ("tunerSetOpen", {false});
    EXPECT_FALSE (header.spectrum->isOpen());
    EXPECT_FALSE (header.tuner->isEnabled());
    header.play (seconds (0.2, 44100, 440.0), "tuner");
    EXPECT_TRUE (header.events.empty());

    // A second open while open changes nothing; reopening after a close starts the tracker afresh and ignores
    // what the ring held before, so the first tick shows nothing yet.
    header.call ("tunerSetOpen", {true});
    EXPECT_TRUE (static_cast<bool> (header.play (seconds (0.5, 44100, 440.0), "tuner").back()["signal"]));
    header.call ("tunerSetOpen", {true});
    header.tick();
    EXPECT_TRUE (static_cast<bool> (header.last ("tuner")["signal"]));
    header.call ("tunerSetOpen", {false});
    header.call ("tunerSetOpen", {true});
    header.tick();
    expectNoNote (header.last ("tuner"));

    // The editor going away switches both captures off.
    header.call ("eqSpectrumSetOpen", {true});
    header.feed.reset();
    EXPECT_FALSE (header.tuner->isEnabled());
    EXPECT_FALSE (header.spectrum->isOpen());
}

TEST (HeaderToolsFeed, SpectrumOfAFullScaleSinePeaksAtItsPointWithTheTilt)
{
    struct Case
    {
        double fs;
        int bin;
    };
    for (const auto& c : {Case{48000, 85}, Case{48000, 341}, Case{44100, 93}, Case{96000, 200}})
    {
        const double hz = c.bin * c.fs / 4096.0;
        SCOPED_TRACE (testing::Message() << hz << " Hz at " << c.fs);
        Header header (c.fs);
        header.call ("eqSpectrumSetOpen", {true});
        header.play (seconds (0.2, c.fs, hz, 1.0f), "eqSpectrum");

        const auto db = header.db();
        ASSERT_EQ (db.size(), 160u);
        for (const double v : db)
        {
            EXPECT_NEAR (v * 10.0, std::round (v * 10.0), 1e-4) << "tenths of a dB";
            EXPECT_GE (v, -100.0);
        }
        const int k = nearestPoint (hz);
        EXPECT_EQ (std::max_element (db.begin(), db.end()) - db.begin(), k);
        // 1 kHz reads about 0 dB; 4 kHz about +6.2 (4.5 ln 4).
        EXPECT_NEAR (db[size_t (k)], centreBinDb + tiltDb (pointHz (k)), 0.1);
        for (const int far : {k - 46, k + 46}) // two octaves away
        {
            if (far >= 0 && far < 160)
            {
                EXPECT_LT (db[size_t (far)], -40.0) << "at point " << far;
            }
        }
    }

    // Below about 100 Hz a point is narrower than a bin and reads between its two bins: 43.07 Hz is bin 4 at
    // 44.1 kHz, and point 18 (43.70 Hz) lies 0.06 of a bin above it.
    Header header (44100);
    header.call ("eqSpectrumSetOpen", {true});
    header.play (seconds (0.2, 44100, 4 * 44100 / 4096.0, 1.0f), "eqSpectrum");
    const double share = pointHz (18) / (44100 / 4096.0) - 4.0;
    const double expected = 20.0 * std::log10 ((1.0 - share) + 0.5 * share) + centreBinDb + tiltDb (pointHz (18));
    EXPECT_NEAR (header.db()[18], expected, 0.1);
}

TEST (HeaderToolsFeed, SpectrumRisesAtOnceAndFallsThirtySixDbPerSecond)
{
    const double fs = 48000, hz = 85 * fs / 4096;
    const int k = nearestPoint (hz);
    Header header (fs);
    header.call ("eqSpectrumSetOpen", {true});
    header.play (seconds (0.1, fs), "eqSpectrum");
    for (const double v : header.db())
        ASSERT_EQ (v, -100.0) << "silence reads the floor everywhere";

    // Quiet is not silence: a tone at -80 dBFS reads -80 dB.
    header.play (seconds (0.1, fs, hz, 1.0e-4f), "eqSpectrum");
    EXPECT_NEAR (header.db()[size_t (k)], -80.0, 0.1);

    header.play (seconds (0.1, fs, hz, 1.0f), "eqSpectrum");
    const double peak = header.db()[size_t (k)];
    EXPECT_NEAR (peak, 0.0, 0.1);

    const auto quiet = seconds (0.1, fs);
    header.spectrum->captureSpectrum (quiet.data(), nullptr, static_cast<int> (quiet.size()));
    header.tick (50.0);
    // Opening while open neither resets the levels nor restarts the clock.
    header.clockMs += 50.0;
    header.call ("eqSpectrumSetOpen", {true});
    header.tick (50.0);
    EXPECT_NEAR (header.db()[size_t (k)], peak - 36.0 * 0.15, 0.11);

    header.tick (1000.0); // a stalled timer: at most a quarter of a second counts
    EXPECT_NEAR (header.db()[size_t (k)], peak - 36.0 * 0.4, 0.11);

    // Closed and reopened: the levels start again from the floor.
    header.call ("eqSpectrumSetOpen", {false});
    header.tick();
    EXPECT_TRUE (header.events.empty());
    header.call ("eqSpectrumSetOpen", {true});
    header.tick (1.0);
    EXPECT_EQ (header.db()[size_t (k)], -100.0);
}

TEST (HeaderToolsFeed, SamplesThatAreNotFiniteStickNeitherTheTunerNorTheSpectrum)
{
    Header header (44100);
    header.call ("tunerSetOpen", {true});
    header.call ("eqSpectrumSetOpen", {true});

    auto bad = seconds (0.3, 44100, 440.0);
    for (size_t i = 0; i < bad.size(); i += 97)
        bad[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    header.play (bad, "tuner");
    for (const double v : header.db())
        ASSERT_TRUE (std::isfinite (v));

    header.play (seconds (1.0, 44100, 440.0), "tuner");
    const auto e = header.last ("tuner");
    EXPECT_EQ (e["note"].toString(), "A");
    EXPECT_NEAR (static_cast<double> (e["cents"]), 0.0, 1.0);
    EXPECT_NEAR (header.db()[size_t (nearestPoint (440.0))], -6.0 + tiltDb (440.0), 1.0) << "a sine of amplitude 0.5";

    // The analyser on its own: samples that are not finite count as silence, a frame that overflows the
    // transform leaves finite levels, and neither holds back the next frame.
    const auto tone = kestrune::test::sine (93 * 44100 / 4096.0, 44100, SpectrumAnalyser::frameSize, 1.0f);
    std::vector<float> unusable (SpectrumAnalyser::frameSize, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> overflowing (SpectrumAnalyser::frameSize, 3.0e38f);
    overflowing[7] = std::numeric_limits<float>::infinity();
    for (const auto* frame : {&unusable, &overflowing})
    {
        SpectrumAnalyser analyser;
        EXPECT_NO_ALLOCATION (analyser.analyse (frame->data(), 44100, 0.022));
        for (const float level : analyser.levels())
            ASSERT_TRUE (std::isfinite (level));
        if (frame == &unusable)
        {
            EXPECT_EQ (analyser.levels()[90], -100.0f);
        }
        analyser.analyse (tone.data(), 44100, 0.022);
        for (const float level : analyser.levels())
            ASSERT_TRUE (std::isfinite (level));
        EXPECT_GE (analyser.levels()[90], centreBinDb + tiltDb (pointHz (90)) - 0.05);
    }
}
} // namespace qel::plugin::webface
