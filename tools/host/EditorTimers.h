#pragma once

#include "Options.h"
#include "Parameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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

/** Measures how long editors take to show their pages: from the given start (taken just before the first editor
    was created) until the pixels on screen first hold each page. Prints each figure to standard output, the editor's
    name before it when there are several, and ends the message loop when every page showed; after
    `patienceMilliseconds` it prints which did not show and ends it too. */
class PaintWatch final : private juce::Timer
{
public:
    static constexpr double patienceMilliseconds = 30000;

    PaintWatch (std::vector<juce::Component*> editors, double startMilliseconds);

    /** Whether a picture of the editor shows a page: something other than the empty editor's background, and in
        more colours than a blank or single-coloured surface (the web view's own white before its first frame,
        the background under it) has. */
    static bool showsPage (const juce::Image& picture);

private:
    void timerCallback() override;
    void report (const juce::Component& editor, const juce::String& figure) const;

    std::vector<juce::Component*> waiting;
    const bool named;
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
