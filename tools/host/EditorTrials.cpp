/*
 * Measures what open editors cost the process and whether closing them gives everything back. Both
 * trials are state machines driven by a 50 ms timer on the message loop, with each phase timed
 * from a start that is reset on entering it. They take their figures from the process footprint,
 * which on Linux is read from /proc for this process and all its descendants. Each prints its
 * result, flushes it and then stops the dispatch loop.
 */
#include "EditorTrials.h"

#include "EditorTimers.h"
#include "X11Display.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#if JUCE_LINUX
#include <unistd.h>
#endif

namespace kestrune::host
{
namespace
{
    constexpr int pollMilliseconds = 50;
    constexpr double pagePatienceMilliseconds = 10000;
    constexpr double settleMilliseconds = 10000;        // for closed web views to end their processes
    constexpr double baselineMilliseconds = 3000;       // after the first round, before the footprint is taken
    constexpr double pageSettleMilliseconds = 5000;     // for a page to load and come to rest
    constexpr double pauseMilliseconds = 100;           // between a close and the next open
    constexpr double playbackSettleMilliseconds = 1000; // for playback to come to rest before it is measured

    double millisecondsNow()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

#if JUCE_LINUX
    /** The fields of /proc/PID/stat after the name in parentheses (a name may hold spaces and parentheses itself, so
        the last ')' ends it): the state first, then the parent, ...; empty when the process is gone. */
    std::vector<std::string> statFields (const std::filesystem::path& statFile)
    {
        std::ifstream in (statFile);
        std::string line;
        if (! std::getline (in, line))
            return {};
        const auto close = line.rfind (')');
        if (close == std::string::npos)
            return {};
        // For a line such as "812 (web (gpu)) S 640 ..." the fields begin with "S", "640", so the
        // parent is at index 1.
        std::istringstream rest (line.substr (close + 1));
        std::vector<std::string> fields;
        for (std::string field; rest >> field;)
            fields.push_back (field);
        return fields;
    }

    // Reads /proc once into a map from parent to children, then walks down from the root, which is
    // itself left out. With 20 a child of 10 and 30 a child of 20, the root 10 gives 20 and 30.
    std::vector<int> descendantsOf (int root)
    {
        std::multimap<int, int> children;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
        {
            const auto name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of ("0123456789") != std::string::npos)
                continue;
            // A process may end between the listing and this read; its fields are then empty and
            // it is passed over.
            const auto fields = statFields (entry.path() / "stat");
            if (fields.size() > 1)
                children.emplace (std::stoi (fields[1]), std::stoi (name));
        }
        std::vector<int> found, pending{root};
        while (! pending.empty())
        {
            const int parent = pending.back();
            pending.pop_back();
            for (auto [it, end] = children.equal_range (parent); it != end; ++it)
            {
                found.push_back (it->second);
                pending.push_back (it->second);
            }
        }
        return found;
    }

    /** User and system time of a process so far, in seconds (fields 14 and 15 of its stat line). */
    double cpuSecondsOf (int pid)
    {
        const auto fields = statFields (std::filesystem::path ("/proc") / std::to_string (pid) / "stat");
        // The stat fields are numbered from 1 and the state is the third, so field 14 sits at
        // index 14 - 3 = 11.
        constexpr size_t userField = 11, systemField = 12; // counted from the state
        if (fields.size() <= systemField)
            return 0.0;
        // The times are in clock ticks: at 100 ticks a second, 250 user and 50 system ticks make
        // 3.0 s.
        return double (std::stoll (fields[userField]) + std::stoll (fields[systemField])) /
               double (sysconf (_SC_CLK_TCK));
    }

    int countDescriptors()
    {
        int count = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator ("/proc/self/fd", error);
             it != std::filesystem::directory_iterator(); it.increment (error))
            ++count;
        return error ? -1 : count - 1; // less the iterator's own
    }
#endif
} // namespace

ProcessFootprint ProcessFootprint::now()
{
#if JUCE_LINUX
    return {countDescriptors(), int (descendantsOf (int (getpid())).size())};
#else
    return {};
#endif
}

double ProcessFootprint::cpuSeconds()
{
#if JUCE_LINUX
    const int self = int (getpid());
    double total = cpuSecondsOf (self);
    for (const int pid : descendantsOf (self))
        total += cpuSecondsOf (pid);
    return total;
#else
    return -1.0;
#endif
}

CpuShareWatch::CpuShareWatch (double s, std::function<void()> open)
    : seconds (s)
    , openEditors (std::move (open))
{
    phaseStartMilliseconds = millisecondsNow();
    startTimer (pollMilliseconds);
}

// Share of one core since the phase began: 0.6 s of processor time over 5 s is 12 %. Work spread
// over several cores can exceed 100 %.
double CpuShareWatch::shareSinceStart() const
{
    const auto elapsedSeconds = (millisecondsNow() - phaseStartMilliseconds) / 1000.0;
    return 100.0 * (ProcessFootprint::cpuSeconds() - startCpuSeconds) / elapsedSeconds;
}

void CpuShareWatch::timerCallback()
{
    const auto elapsed = millisecondsNow() - phaseStartMilliseconds;
    // Takes the processor time and the clock anew, so that what was used while settling stays out
    // of the share.
    const auto startMeasuring = [this] (Phase next)
    {
        phase = next;
        startCpuSeconds = ProcessFootprint::cpuSeconds();
        phaseStartMilliseconds = millisecondsNow();
    };
    const auto percent = [] (double share) { return juce::String (share, 1) + " % of a core"; };

    switch (phase)
    {
    case Phase::settlingWithout:
        if (elapsed >= playbackSettleMilliseconds)
            startMeasuring (Phase::measuringWithout);
        return;

    case Phase::measuringWithout:
        if (elapsed < seconds * 1000.0)
            return;
        shareWithout = shareSinceStart();
        std::cout << "without the editor: used " << percent (shareWithout) << " over "
                  << juce::String (elapsed / 1000.0, 1) << " s\n";
        // Opening happens inside this callback, and the phase start is read only after it returns,
        // so however long it takes, the pages still get their full 5 s to settle.
        openEditors();
        phase = Phase::settlingWith;
        phaseStartMilliseconds = millisecondsNow();
        return;

    case Phase::settlingWith:
        if (elapsed >= pageSettleMilliseconds)
            startMeasuring (Phase::measuringWith);
        return;

    case Phase::measuringWith:
        if (elapsed < seconds * 1000.0)
            return;
        stopTimer();
        const auto shareWith = shareSinceStart();
        // The two shares come from separate stretches of time and vary a little, so the difference
        // is held at zero: 3.6 % with and 4.0 % without prints 0.0 %.
        std::cout << "with the editor: used " << percent (shareWith) << " over " << juce::String (elapsed / 1000.0, 1)
                  << " s, child processes included\n"
                  << "the open editor used " << percent (std::max (0.0, shareWith - shareWithout)) << '\n';
        std::cout.flush();
        juce::MessageManager::getInstance()->stopDispatchLoop();
        return;
    }
}

ReopenTrial::ReopenTrial (int n, WindowMaker maker)
    : rounds (n)
    , makeWindow (std::move (maker))
{
    phaseStartMilliseconds = millisecondsNow();
    startTimer (pollMilliseconds);
}

// Moves one step per tick. With three rounds: open and close, baseline, open, showing, close, open
// and close, settling, finish.
void ReopenTrial::timerCallback()
{
    const auto elapsed = millisecondsNow() - phaseStartMilliseconds;
    switch (phase)
    {
    case Phase::open:
        if (elapsed < pauseMilliseconds)
            return;
        // The maker hands back the window, which is owned here, and sets the editor pointer, which
        // is not.
        window = makeWindow (editor);
        ++round;
        phaseStartMilliseconds = millisecondsNow();
        // Odd rounds: closed at once, while the page is still loading.
        if (round % 2 == 1)
            close();
        else
            phase = Phase::showing;
        return;

    case Phase::showing:
        // A page that never shows does not fail the trial; the round just closes after 10 s and
        // the next one follows.
        if (PaintWatch::showsPage (x11::grabFromScreen (*editor)) || elapsed > pagePatienceMilliseconds)
            close();
        return;

    case Phase::baseline:
        if (elapsed < baselineMilliseconds)
            return;
        afterFirst = ProcessFootprint::now();
        phaseStartMilliseconds = millisecondsNow();
        phase = Phase::open;
        return;

    case Phase::settling:
    {
        const auto footprint = ProcessFootprint::now();
        // Processes take time to end after their window closes, so growth is tolerated until the
        // 10 s are up. When neither count is above the baseline, the trial finishes early.
        if (elapsed < settleMilliseconds &&
            (footprint.descendants > afterFirst.descendants || footprint.descriptors > afterFirst.descriptors))
            return;
        finish();
        return;
    }

    case Phase::done:
        return;
    }
}

// Destroys the window and drops the pointer with it, so no later tick can grab a closed editor.
// The phase start is reset here, which makes the pause, the baseline wait and the settling all
// count from the close.
void ReopenTrial::close()
{
    window.reset();
    editor = nullptr;
    phaseStartMilliseconds = millisecondsNow();
    if (round == 1)
        phase = Phase::baseline;
    else
        phase = round < rounds ? Phase::open : Phase::settling;
}

void ReopenTrial::finish()
{
    stopTimer();
    phase = Phase::done;
    const auto last = ProcessFootprint::now();
    // Compared with a fresh reading, and a lower count passes too: 40 -> 38 descriptors is no
    // growth, 40 -> 41 is.
    verdict = last.descriptors <= afterFirst.descriptors && last.descendants <= afterFirst.descendants;
    std::cout << "reopened " << rounds << " times: descriptors " << afterFirst.descriptors << " -> " << last.descriptors
              << ", child processes " << afterFirst.descendants << " -> " << last.descendants
              << (verdict ? "" : ": left behind") << '\n';
    std::cout.flush();
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
} // namespace kestrune::host
