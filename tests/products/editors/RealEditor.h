#pragma once

#include "tests/support/ChildProcesses.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kestrune::test
{
/** Those of the programs that a real editor's tests need (xvfb-run, xdotool, ImageMagick's import) that are not
    installed, comma-separated; empty when all are there. */
juce::String missingDisplayTools();

/** One product's editor, open in the small host under a virtual display of its own, with the real processor behind
    it and HOME in the given folder. The host's window sits at the screen's origin (no window manager runs), so a
    page position at the design size is a screen position.

    The pointer and the keyboard act through xdotool, the screen is read with ImageMagick; close() ends the host as
    its window's close button would, and the destructor makes sure that nothing the run started outlives it. */
class RealEditor
{
public:
    /** Opens the editor and waits until its page shows; check isOpen() before anything else. The host's window
        carries the plug-in's name. */
    RealEditor (const juce::File& home, const juce::File& bundle, const juce::String& pluginName,
                const juce::StringArray& hostArguments);
    ~RealEditor();

    RealEditor (const RealEditor&) = delete;
    RealEditor& operator= (const RealEditor&) = delete;

    [[nodiscard]] bool isOpen() const noexcept { return open; }

    /** What the host printed so far, and what went wrong on the way: for a failure's message. */
    [[nodiscard]] juce::String describe() const;

    void click (juce::Point<int> at);
    /** Moves the pointer without pressing: off a control, so that no hover or tooltip shows in a picture. */
    void moveTo (juce::Point<int> at);
    /** Presses at `from`, moves in even steps to `to` (a few tens of milliseconds apart, as a hand would) and
        lets go. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps);
    /** Types text into the focused field. */
    void type (const juce::String& text);
    void key (const juce::String& keyName);

    /** What the screen shows in an area; by default the host window. */
    [[nodiscard]] juce::Image screenshot (juce::Rectangle<int> area);
    [[nodiscard]] juce::Image screenshot() { return screenshot (windowBounds()); }

    /** Pictures of the host window, taken until one shows what `shows` looks for and, in `steadyArea` (window
        coordinates), agrees with the picture before it: the page has answered and finished painting there. A
        loaded machine may take seconds for that; a fixed pause would be too short there and wasted elsewhere.
        Answers that picture, or an invalid image when none came within the time, noting `what` among the
        problems. */
    juce::Image waitForPicture (const juce::String& what, juce::Rectangle<int> steadyArea,
                                const std::function<bool (const juce::Image&)>& shows, int timeoutMilliseconds = 20000);

    /** The window's bounds once a resize has ended: other than `before` and the same twice running (or as they
        are after ten seconds). */
    [[nodiscard]] juce::Rectangle<int> settledBounds (juce::Rectangle<int> before);

    /** The host window's place and size on the screen; empty when there is no window. */
    [[nodiscard]] juce::Rectangle<int> windowBounds();

    /** Closes the editor through the host, which saves what it was asked to and ends. True when the host ended
        with exit code 0. */
    bool close();

    /** The processes of the run that outlived it (and were ended); valid after close() or destruction. */
    [[nodiscard]] const std::vector<int>& leftBehind() const noexcept { return strays; }

private:
    bool start (const juce::File& bundle, const juce::StringArray& hostArguments);
    bool waitForPage();
    ProcessResult xdotool (const juce::StringArray& arguments);
    juce::StringArray displayEnvironment() const;

    const juce::File home;
    const juce::String windowName;
    const juce::File displayFile, hostOutput;
    juce::String display, authority;
    int hostPid = 0;
    std::unique_ptr<juce::ChildProcess> run;
    bool open = false, closed = false;
    juce::String problems;
    std::vector<int> strays;
};

/** Picks the light theme in the page's menu and closes the menu: the page as it then shows, or an invalid image
    when a step did not show. */
juce::Image chooseLightTheme (RealEditor& editor, juce::Point<int> menuButton, juce::Point<int> lightChoice);

/** Polls the condition every 100 ms until it holds or the time is up; whether it held. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 10000);

/** How many colours the area shows, up to `enough`: a page's text and controls bring many, an empty surface one. */
int coloursIn (const juce::Image& image, juce::Rectangle<int> area, int enough = 64);

/** The share of pixels in the area whose colour differs between the two pictures by more than a little. */
double changedShare (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area);

/** The colour that most pixels of the area have. */
juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area);
} // namespace kestrune::test
