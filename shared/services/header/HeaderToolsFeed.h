#pragma once

#include "shared/engines/analysis/SpectrumCapture.h"
#include "shared/engines/analysis/TunerFeed.h"
#include "shared/services/header/NoteTracker.h"
#include "shared/services/header/SpectrumAnalyser.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <functional>
#include <vector>

namespace qel::plugin::webface
{
/** The editor's side of the page header's tuner and EQ spectrum: opens and closes the processor's captures on the
    page's request, analyses what they captured on the editor's timer and sends the results as events.

    Everything here runs on the message thread. The captures and the mute switch belong to the processor, which
    outlives the editor; the switches are atomics that the audio thread reads once per block. */
class HeaderToolsFeed
{
public:
    /** Milliseconds from an arbitrary origin; the high-resolution counter unless a test hands in its own. */
    using Clock = std::function<double()>;

    /** Receives one event: its name and its payload. */
    using Emit = std::function<void (const juce::Identifier&, const juce::var&)>;

    HeaderToolsFeed (fx::TunerFeed& tunerFeed, fx::SpectrumCapture& spectrumCapture, std::atomic<bool>& tunerMute,
                     Clock clock = &juce::Time::getMillisecondCounterHiRes);

    /** Switches both captures off, so that the processor neither captures nor mutes once the editor is gone. */
    ~HeaderToolsFeed();

    HeaderToolsFeed (const HeaderToolsFeed&) = delete;
    HeaderToolsFeed& operator= (const HeaderToolsFeed&) = delete;

    /** Adds "tunerSetOpen", "eqSpectrumSetOpen" and "tunerSetMute". */
    [[nodiscard]] juce::WebBrowserComponent::Options bridge (juce::WebBrowserComponent::Options options);

    /** One editor timer tick: the tuner step, then the spectrum step. Sends "tuner" and "eqSpectrum" while each
        is open, and only while the browser is showing. */
    void poll (juce::WebBrowserComponent& browser);

    /** The same tick, handing each event to emit (which decides whether it reaches a page). */
    void poll (const Emit& emit);

    /** {open, mute}: the tuner-open and tuner-mute switches. */
    [[nodiscard]] juce::var toolState() const;

    /** Switches the tuner and the spectrum capture off, as closing the page would. */
    void switchCapturesOff() noexcept;

    // The natives, each answering with its result; a missing argument counts as false.
    juce::var tunerSetOpen (const juce::Array<juce::var>& args);
    juce::var eqSpectrumSetOpen (const juce::Array<juce::var>& args);
    juce::var tunerSetMute (const juce::Array<juce::var>& args);

    static constexpr int tunerFrameSize = 2048;
    static constexpr float tunerLowestHz = 30.0f;
    static constexpr float tunerHighestHz = 1400.0f;

private:
    void tunerStep (const Emit& emit);
    void spectrumStep (const Emit& emit);
    [[nodiscard]] juce::var tunerEvent (const TunerDisplay& display) const;

    fx::TunerFeed& tunerFeed;
    fx::SpectrumCapture& spectrumCapture;
    std::atomic<bool>& tunerMute;
    Clock now;

    NoteTracker tracker;
    std::vector<float> frame;
    std::vector<float> detectorWorkA, detectorWorkB;
    SpectrumAnalyser analyser;
    std::vector<float> spectrumFrame;
    double tunerLastTime = 0.0;    // ms
    double spectrumLastTime = 0.0; // ms
};
} // namespace qel::plugin::webface
