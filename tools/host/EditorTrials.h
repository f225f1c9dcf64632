#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kestrune::host
{
/** What the process holds that an editor could leave behind: its open file descriptors and its descendant
    processes (a web view runs in processes of its own). Linux only; elsewhere both read -1. */
struct ProcessFootprint
{
    int descriptors = -1;
    int descendants = -1;

    static ProcessFootprint now();

    /** The user and system time that the process and its descendants have used so far; -1 where unknown. */
    static double cpuSeconds();
};

/** `--cpu-share SECONDS`: what an open editor costs. The plug-ins play without their editors for a second and then
    for that many seconds, measured; then openEditors opens them, they load and settle for 5 s and are measured again
    as long. Both shares of one core that the process and its descendants (the web view's processes) use are printed,
    and their difference as the editors' own; then the message loop ends. */
class CpuShareWatch final : private juce::Timer
{
public:
    CpuShareWatch (double seconds, std::function<void()> openEditors);

private:
    enum class Phase
    {
        settlingWithout,
        measuringWithout,
        settlingWith,
        measuringWith
    };

    void timerCallback() override;
    [[nodiscard]] double shareSinceStart() const;

    const double seconds;
    std::function<void()> openEditors;
    Phase phase = Phase::settlingWithout;
    double phaseStartMilliseconds = 0, startCpuSeconds = 0, shareWithout = 0;
};

/** `--reopen N`: opens the editor and closes it again N times while the plug-in plays, on the message loop. The
    odd rounds close it as soon as it opened, the even ones once its page shows (or after 10 s). The footprint is
    taken 3 s after the first round, when what stays for good (a warm web view, caches) exists, and again after the
    last, once the processes that were closed have had up to 10 s to end; any growth is a leak. Prints both and ends
    the message loop. */
class ReopenTrial final : private juce::Timer
{
public:
    using WindowMaker = std::function<std::unique_ptr<juce::Component> (juce::Component*& editor)>;

    ReopenTrial (int rounds, WindowMaker makeWindow);

    /** True when nothing was left behind; false before the trial ends. */
    [[nodiscard]] bool passed() const noexcept { return verdict; }

private:
    enum class Phase
    {
        open,
        showing,
        baseline,
        settling,
        done
    };

    void timerCallback() override;
    void close();
    void finish();

    const int rounds;
    const WindowMaker makeWindow;
    std::unique_ptr<juce::Component> window;
    juce::Component* editor = nullptr;
    Phase phase = Phase::open;
    int round = 0;
    double phaseStartMilliseconds = 0;
    ProcessFootprint afterFirst;
    bool verdict = false;
};
} // namespace kestrune::host
