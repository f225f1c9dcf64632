#pragma once

#include "Options.h"
#include "Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune::host
{
/** Applies the `--automate` settings at their times while the editor is open, as a host's automation lane would:
    the plug-in hears of each change, and its editor follows. */
class EditorAutomation final : private juce::Timer
{
public:
    EditorAutomation (const Parameters& parameters, std::vector<TimedSetting> settings);

private:
    void timerCallback() override;

    const Parameters& parameters;
    std::vector<TimedSetting> pending; // latest first, so that the next one due is at the back
    const double startMilliseconds;
};

/** Measures how long the editor takes to show its page: from the given start (taken just before the editor was
    created) until the pixels on screen first hold the page. Prints the figure to standard output and ends the
    message loop; after `patienceMilliseconds` it prints that the page did not show and ends it too. */
class PaintWatch final : private juce::Timer
{
public:
    static constexpr double patienceMilliseconds = 10000;

    PaintWatch (juce::Component& editor, double startMilliseconds);

    /** Whether a picture of the editor shows a page: something other than the empty editor's background, and in
        more colours than a blank or single-coloured surface (the web view's own white before its first frame,
        the background under it) has. */
    static bool showsPage (const juce::Image& picture);

private:
    void timerCallback() override;

    juce::Component& editor;
    const double startMilliseconds;
};

/** Turns SIGTERM and SIGINT into the window's close button: the message loop ends and the editor closes in its
    usual order, so that what it saves on closing is saved. Puts the previous handlers back when it goes. */
class CloseOnSignal final : private juce::Timer
{
public:
    CloseOnSignal();
    ~CloseOnSignal() override;

private:
    void timerCallback() override;
};
} // namespace kestrune::host
