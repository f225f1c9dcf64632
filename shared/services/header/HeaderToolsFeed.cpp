/*
 * Serves the tuner and the spectrum display in the page's header. Native calls from the page open
 * or close each capture and set the mute flag; poll, called regularly, analyses the newest samples
 * of whichever captures are open and emits one event for each. The captures and the mute flag
 * belong to others and are held by reference, so they must outlive this object. Opening resets the
 * analysis and its clock, so a new session does not continue the old one.
 */
#include "shared/services/header/HeaderToolsFeed.h"

#include <algorithm>
#include <cmath>

namespace qel::plugin::webface
{
namespace
{
    // The detector grows its work space only when it is smaller than this, which covers a 2048-sample frame.
    constexpr size_t detectorWorkFloats = 8192;

    // A tick after a stall counts as at most this long: one late tick neither clears a held note nor drops the
    // spectrum by more than 9 dB.
    constexpr double longestTickSeconds = 0.25;
    // Keeps the tuner's time step above zero when two ticks read the same clock value.
    constexpr double shortestTunerTickSeconds = 0.001;

    constexpr const char* noteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

    bool firstArgument (const juce::Array<juce::var>& args)
    {
        // A call without arguments counts as false, so it closes the tool or lifts the mute.
        return args.isEmpty() ? false : static_cast<bool> (args[0]);
    }

    // Clock readings are in milliseconds. From 1000 to 1040 gives 0.04 s, from 1000 to 3000 is cut
    // to 0.25 s, and a clock that ran backwards gives the shortest step. The finite test comes
    // first because clamping would let a NaN through.
    double secondsBetween (double fromMs, double toMs, double shortest)
    {
        const double seconds = (toMs - fromMs) * 0.001;
        return std::isfinite (seconds) ? std::clamp (seconds, shortest, longestTickSeconds) : shortest;
    }
} // namespace

// An empty clock falls back to JUCE's high-resolution millisecond counter; a supplied one must
// count milliseconds too. Both frame buffers get their full size here, so the copies made while
// polling have room.
HeaderToolsFeed::HeaderToolsFeed (fx::TunerFeed& tuner, fx::SpectrumCapture& spectrum, std::atomic<bool>& mute,
                                  Clock clock)
    : tunerFeed (tuner)
    , spectrumCapture (spectrum)
    , tunerMute (mute)
    , now (clock ? std::move (clock) : Clock (&juce::Time::getMillisecondCounterHiRes))
    , frame (tunerFrameSize)
    , spectrumFrame (SpectrumAnalyser::frameSize)
{
    detectorWorkA.reserve (detectorWorkFloats);
    detectorWorkB.reserve (detectorWorkFloats);
}

HeaderToolsFeed::~HeaderToolsFeed()
{
    switchCapturesOff();
}

// The mute flag is left as it is, so a mute set from the page outlasts this object.
void HeaderToolsFeed::switchCapturesOff() noexcept
{
    tunerFeed.setEnabled (false);
    spectrumCapture.setOpen (false);
}

// Reports the feed's and the flag's present values instead of echoing the request, so the page can
// set its buttons from the answer.
juce::var HeaderToolsFeed::toolState() const
{
    auto* state = new juce::DynamicObject();
    state->setProperty ("open", tunerFeed.isEnabled());
    state->setProperty ("mute", tunerMute.load (std::memory_order_relaxed));
    return state;
}

juce::var HeaderToolsFeed::tunerSetOpen (const juce::Array<juce::var>& args)
{
    const bool open = firstArgument (args);
    // Only a change from closed to open starts afresh; a repeated open leaves the running tracker
    // and its clock alone.
    if (open && ! tunerFeed.isEnabled())
    {
        tracker.reset();
        tunerLastTime = now();
        // Samples from before the opening are not analysed.
        tunerFeed.setAnalysisMarker (tunerFeed.writeCount());
    }
    // Set after the test above, which needs the former state; enabling first would skip the reset.
    tunerFeed.setEnabled (open);
    return toolState();
}

juce::var HeaderToolsFeed::eqSpectrumSetOpen (const juce::Array<juce::var>& args)
{
    const bool open = firstArgument (args);
    // As with the tuner, opening again while open keeps the analyser's history.
    if (open && ! spectrumCapture.isOpen())
    {
        analyser.reset();
        spectrumLastTime = now();
    }
    spectrumCapture.setOpen (open);
    return open;
}

juce::var HeaderToolsFeed::tunerSetMute (const juce::Array<juce::var>& args)
{
    // Relaxed order suffices because the flag stands alone and announces no other data.
    tunerMute.store (firstArgument (args), std::memory_order_relaxed);
    return toolState();
}

juce::WebBrowserComponent::Options HeaderToolsFeed::bridge (juce::WebBrowserComponent::Options options)
{
    using Arguments = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    // The callbacks hold this object, so it must outlive the browser built from these options.
    return std::move (options)
        .withNativeFunction ("tunerSetOpen", [this] (Arguments args, Completion done) { done (tunerSetOpen (args)); })
        .withNativeFunction ("eqSpectrumSetOpen",
                             [this] (Arguments args, Completion done) { done (eqSpectrumSetOpen (args)); })
        .withNativeFunction ("tunerSetMute", [this] (Arguments args, Completion done) { done (tunerSetMute (args)); });
}

void HeaderToolsFeed::poll (juce::WebBrowserComponent& browser)
{
    // The browser drops events while it is hidden, but the steps still run and move their clocks
    // on.
    poll ([&browser] (const juce::Identifier& event, const juce::var& payload)
          { browser.emitEventIfBrowserIsVisible (event, payload); });
}

void HeaderToolsFeed::poll (const Emit& emit)
{
    tunerStep (emit);
    spectrumStep (emit);
}

void HeaderToolsFeed::tunerStep (const Emit& emit)
{
    if (! tunerFeed.isEnabled())
        return;

    const double time = now();
    const double dt = secondsBetween (tunerLastTime, time, shortestTunerTickSeconds);
    tunerLastTime = time;

    // The read mark stays where the opening put it: once a frame's worth has arrived, every tick analyses the
    // newest frame, overlapping the one before.
    TunerDisplay display;
    // Waiting for a full frame since the opening keeps older samples out of the first reading.
    // Until then the tracker is only told how much time has passed.
    if (tunerFeed.samplesSinceMarker() >= static_cast<std::uint32_t> (tunerFrameSize))
    {
        tunerFeed.copyNewest (frame.data(), tunerFrameSize);
        const auto reading = fx::YinPitchDetector::detect (frame.data(), tunerFrameSize, tunerFeed.decimatedRate(),
                                                           detectorWorkA, detectorWorkB, tunerLowestHz, tunerHighestHz);
        display = tracker.update (reading, dt);
    }
    else
    {
        display = tracker.hold (dt);
    }
    emit ("tuner", tunerEvent (display));
}

juce::var HeaderToolsFeed::tunerEvent (const TunerDisplay& display) const
{
    auto* event = new juce::DynamicObject();
    event->setProperty ("signal", display.signal);
    event->setProperty ("holding", display.holding);
    // The second modulo brings a negative remainder back into the table: note 69 gives index 9,
    // "A", while -1 gives -1, then 11, "B".
    event->setProperty ("note", noteNames[((display.note % 12) + 12) % 12]);
    event->setProperty ("octave", display.note / 12 - 1); // note 60 is octave 4
    event->setProperty ("cents", static_cast<double> (display.cents));
    event->setProperty ("hz", static_cast<double> (display.hz));
    event->setProperty ("mute", tunerMute.load (std::memory_order_relaxed));
    return event;
}

void HeaderToolsFeed::spectrumStep (const Emit& emit)
{
    if (! spectrumCapture.isOpen())
        return;

    const double time = now();
    // Zero is allowed here, unlike for the tuner, so two polls at the same clock reading pass on
    // no elapsed time.
    const double dt = secondsBetween (spectrumLastTime, time, 0.0);
    spectrumLastTime = time;

    // There is no wait for a full frame after opening: the newest frame is taken as it stands on
    // each tick.
    spectrumCapture.copyNewest (spectrumFrame.data(), SpectrumAnalyser::frameSize);
    const auto levels = analyser.analyse (spectrumFrame.data(), spectrumCapture.sampleRate(), dt);

    juce::Array<juce::var> db;
    db.ensureStorageAllocated (SpectrumAnalyser::points);
    // A level of -60.26 dB becomes -602.6, rounds to -603 and goes out as about -60.3. The order
    // of the levels is kept, so a value's position tells the page which point it belongs to.
    for (const float level : levels)
    {
        // Tenths of a dB, halves away from zero.
        const float tenths = std::round (level * 10.0f) * 0.1f;
        db.add (static_cast<double> (tenths));
    }
    auto* event = new juce::DynamicObject();
    event->setProperty ("db", std::move (db));
    emit ("eqSpectrum", event);
}
} // namespace qel::plugin::webface
