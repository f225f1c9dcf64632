/*
 * Runs three timers on the message loop while editors are open: one applies timed parameter
 * settings, one watches the screen until the editors show, and one ends the loop after a signal.
 * Each does its work in its timer callback and holds its own state, apart from a flag that the
 * signal handler sets and the signal timer reads. The paint watch and the signal timer stop
 * themselves before they stop the dispatch loop, whereas the automation just falls silent once its
 * list is empty.
 */
#include "EditorTimers.h"

#include "HostError.h"
#include "X11Display.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <set>

namespace kestrune::host
{
namespace
{
    constexpr int automationPollMilliseconds = 5;
    constexpr int paintPollMilliseconds = 10;
    constexpr int signalPollMilliseconds = 50;

    double millisecondsNow()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // A signal can interrupt the program between any two instructions, so the handler does no more
    // than set this flag. Printing and stopping the loop are left to the timer, up to about 50 ms
    // later.
    std::atomic<bool> closeRequested{false};

    void requestClose (int)
    {
        closeRequested.store (true);
    }
} // namespace

EditorAutomation::EditorAutomation (const Parameters& known, std::vector<TimedSetting> settings)
    : parameters (known)
    , pending (std::move (settings))
    , startMilliseconds (millisecondsNow())
{
    // Settings due at the same time keep their command-line order.
    std::stable_sort (pending.begin(), pending.end(),
                      [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    // Reversing a stable ascending sort keeps ties in order when taken from the back: a at 1 s, b
    // at 1 s and c at 0.5 s become b, a, c and are applied as c, a, b. A descending stable sort
    // would apply b before a.
    std::reverse (pending.begin(), pending.end());
    if (! pending.empty())
        startTimer (automationPollMilliseconds);
}

void EditorAutomation::timerCallback()
{
    const auto elapsedSeconds = (millisecondsNow() - startMilliseconds) / 1000;
    // A late tick catches up by applying every setting already due, in order.
    while (! pending.empty() && pending.back().seconds <= elapsedSeconds)
    {
        const auto setting = pending.back().setting;
        // Removed before it is applied, so a setting that is refused is reported once and not
        // tried again on the next tick.
        pending.pop_back();
        try
        {
            const auto text = parameters.apply (setting);
            std::cerr << "kestrune-host: automated " << setting.identifier << " = " << text << '\n';
        }
        catch (const HostError& error)
        {
            std::cerr << "kestrune-host: automation skipped: " << error.what() << '\n';
        }
    }
    if (pending.empty())
        stopTimer();
}

// The start must come from the same high-resolution counter that the callback reads. The name flag
// is taken from the member, since the parameter has already been moved from, and stays fixed so
// that the last editor waiting is still named.
PaintWatch::PaintWatch (std::vector<juce::Component*> editors, double start)
    : waiting (std::move (editors))
    , named (waiting.size() > 1)
    , startMilliseconds (start)
{
    startTimer (paintPollMilliseconds);
}

bool PaintWatch::showsPage (const juce::Image& picture)
{
    // The editor's background; and how varied a page is at the least (text alone brings dozens of shades).
    const auto background = juce::Colour (0xff0f1315);
    constexpr int fewestColours = 16;
    constexpr double smallestShare = 0.01;

    if (! picture.isValid())
        return false;
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    std::set<juce::uint32> colours;
    long differing = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            if (colour == background)
                continue;
            ++differing;
            // The set stops growing at 16 colours, which is all the test needs, while the count of
            // differing pixels goes on. An 800 x 600 picture needs 4800 of them.
            if (colours.size() < fewestColours)
                colours.insert (colour.getARGB());
        }
    return static_cast<int> (colours.size()) >= fewestColours &&
           static_cast<double> (differing) >= smallestShare * pixels.width * pixels.height;
}

void PaintWatch::report (const juce::Component& editor, const juce::String& figure) const
{
    if (named)
        std::cout << editor.getName() << ": ";
    std::cout << figure << '\n';
    std::cout.flush();
}

void PaintWatch::timerCallback()
{
    const auto elapsed = millisecondsNow() - startMilliseconds;
    const auto late = elapsed > patienceMilliseconds;
    // The predicate also prints: an editor leaves the list in the same step that reports it, so
    // each gets one figure. The picture is tested before the time limit, so a page found on the
    // last tick still counts as painted.
    std::erase_if (waiting,
                   [&] (juce::Component* editor)
                   {
                       if (showsPage (x11::grabFromScreen (*editor)))
                           report (*editor, "painted after " + juce::String (juce::roundToInt (elapsed)) + " ms");
                       else if (late)
                           report (*editor, "not painted within " +
                                                juce::String (juce::roundToInt (patienceMilliseconds)) + " ms");
                       else
                           return false;
                       return true;
                   });
    if (! waiting.empty())
        return;
    stopTimer();
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

CloseOnSignal::CloseOnSignal()
{
    // Cleared before the handlers are installed; the other way round, a signal arriving in between
    // would be lost.
    closeRequested.store (false);
    std::signal (SIGTERM, requestClose);
    std::signal (SIGINT, requestClose);
    startTimer (signalPollMilliseconds);
}

CloseOnSignal::~CloseOnSignal()
{
    std::signal (SIGTERM, SIG_DFL);
    std::signal (SIGINT, SIG_DFL);
}

void CloseOnSignal::timerCallback()
{
    if (! closeRequested.load())
        return;
    stopTimer();
    std::cerr << "kestrune-host: closing the editor on a signal\n";
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
} // namespace kestrune::host
