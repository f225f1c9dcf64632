#include "RealEditor.h"

#include "tests/host/HostProcess.h"

#include <locale>
#include <map>
#include <set>
#include <signal.h>

namespace kestrune::test
{
namespace
{
    constexpr int startMilliseconds = 60000; // the display, the host and the browser's first frame
    constexpr int closeMilliseconds = 30000;
    constexpr int pollMilliseconds = 100;
    constexpr int stepMilliseconds = 30;    // between a drag's pointer moves
    constexpr int settleMilliseconds = 400; // for the page to answer an action before the next one
    constexpr int noDisplayExitCode = 3;    // the host's, when the display it was given does not answer

    // The page shows once the window holds many colours (the empty editor and the web view's first surface
    // have one or two each).
    constexpr int coloursOfAPage = 32;
} // namespace

namespace
{
    /** Case in Unicode rather than in the process's locale, which is often "C" and knows no "Å". */
    bool isCapital (juce::juce_wchar character)
    {
        static const auto unicode = []
        {
            try
            {
                return std::locale ("C.UTF-8");
            }
            catch (const std::runtime_error&)
            {
                return std::locale();
            }
        }();
        const auto wide = static_cast<wchar_t> (character);
        return std::use_facet<std::ctype<wchar_t>> (unicode).tolower (wide) != wide;
    }
} // namespace

juce::String missingDisplayTools()
{
    juce::StringArray missing;
    for (const auto* program : {"xvfb-run", "xdotool", "import"})
        if (! findProgram (program).existsAsFile())
            missing.add (program);
    return missing.joinIntoString (", ");
}

RealEditor::RealEditor (const juce::File& homeFolder, const juce::File& bundle, const juce::String& pluginName,
                        const juce::StringArray& arguments)
    : home (homeFolder)
    , windowName (pluginName)
    , displayFile (homeFolder.getChildFile ("display.txt"))
    , hostOutput (homeFolder.getChildFile ("host-output.txt"))
{
    // Two runs that start at once may pick the same free display number; the loser ends before it shows.
    open = start (bundle, arguments) || start (bundle, arguments);
    open = open && waitForPage();
}

RealEditor::~RealEditor()
{
    if (! closed)
        close();
}

bool RealEditor::start (const juce::File& bundle, const juce::StringArray& arguments)
{
    displayFile.deleteFile();
    // The shell writes the display, its key and its own process number (which the host keeps when it replaces
    // the shell) into the file named by $0, then runs the host with its output into the file named by $1.
    const juce::String script = R"(printf '%s\n%s\n%s\n' "$DISPLAY" "$XAUTHORITY" "$$" > "$0.part" && )"
                                R"(mv "$0.part" "$0" && out=$1 && shift && exec "$@" > "$out" 2>&1)";
    juce::StringArray commandLine{findProgram ("env").getFullPathName(),
                                  "HOME=" + home.getFullPathName(),
                                  findProgram ("xvfb-run").getFullPathName(),
                                  "-a",
                                  "-s",
                                  "-screen 0 1280x1024x24",
                                  "sh",
                                  "-c",
                                  script,
                                  displayFile.getFullPathName(),
                                  hostOutput.getFullPathName(),
                                  hostProgram().getFullPathName(),
                                  bundle.getFullPathName(),
                                  "--editor",
                                  "--stopped"};
    commandLine.addArray (arguments);
    run = std::make_unique<juce::ChildProcess>();
    if (! run->start (commandLine, 0))
    {
        problems << "could not start xvfb-run\n";
        return false;
    }

    for (int waited = 0; waited < startMilliseconds; waited += pollMilliseconds)
    {
        if (displayFile.existsAsFile())
        {
            juce::StringArray lines;
            displayFile.readLines (lines);
            display = lines[0];
            authority = lines[1];
            hostPid = lines[2].getIntValue();
            return hostPid > 0;
        }
        if (! run->isRunning())
        {
            problems << "xvfb-run ended at once with exit code " << static_cast<int> (run->getExitCode()) << "\n";
            return false;
        }
        juce::Thread::sleep (pollMilliseconds);
    }
    problems << "no display within " << startMilliseconds << " ms\n";
    return false;
}

bool RealEditor::waitForPage()
{
    for (int waited = 0; waited < startMilliseconds; waited += pollMilliseconds)
    {
        if (! run->isRunning())
        {
            const auto code = static_cast<int> (run->getExitCode());
            problems << "the host ended before its page showed, exit code " << code
                     << (code == noDisplayExitCode ? " (no display)" : "") << "\n";
            return false;
        }
        if (const auto bounds = windowBounds(); ! bounds.isEmpty())
            if (const auto picture = screenshot (bounds);
                picture.isValid() && coloursIn (picture, picture.getBounds(), coloursOfAPage) >= coloursOfAPage)
            {
                // The first frame may still lack the values that the natives answer a moment later.
                juce::Thread::sleep (2 * settleMilliseconds);
                return true;
            }
        juce::Thread::sleep (pollMilliseconds);
    }
    problems << "the page did not show within " << startMilliseconds << " ms\n";
    return false;
}

juce::String RealEditor::describe() const
{
    return problems + "host output:\n" + hostOutput.loadFileAsString();
}

juce::StringArray RealEditor::displayEnvironment() const
{
    // A UTF-8 locale whatever the machine's: xdotool types no character beyond ASCII without one.
    return {findProgram ("env").getFullPathName(), "LC_ALL=C.UTF-8", "HOME=" + home.getFullPathName(),
            "DISPLAY=" + display, "XAUTHORITY=" + authority};
}

ProcessResult RealEditor::xdotool (const juce::StringArray& arguments)
{
    auto commandLine = displayEnvironment();
    commandLine.add (findProgram ("xdotool").getFullPathName());
    commandLine.addArray (arguments);
    auto result = runProcess (commandLine, closeMilliseconds);
    if (! result.finished || result.exitCode != 0)
        problems << "xdotool " << arguments.joinIntoString (" ") << " failed: " << result.output << "\n";
    return result;
}

void RealEditor::click (juce::Point<int> at)
{
    xdotool ({"mousemove", juce::String (at.x), juce::String (at.y), "click", "1"});
    juce::Thread::sleep (settleMilliseconds);
}

void RealEditor::moveTo (juce::Point<int> at)
{
    xdotool ({"mousemove", juce::String (at.x), juce::String (at.y)});
    juce::Thread::sleep (settleMilliseconds);
}

void RealEditor::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    juce::StringArray arguments{"mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1"};
    for (int step = 1; step <= steps; ++step)
    {
        const auto at = from + (to - from) * step / steps;
        arguments.addArray (
            {"sleep", juce::String (stepMilliseconds / 1000.0), "mousemove", juce::String (at.x), juce::String (at.y)});
    }
    arguments.addArray ({"sleep", "0.1", "mouseup", "1"});
    xdotool (arguments);
    juce::Thread::sleep (settleMilliseconds);
}

void RealEditor::type (const juce::String& text)
{
    // xdotool types a character it finds on no key by lending it a spare key; under Xvfb a capital lent so
    // arrives in lower case unless Shift is held, so each such capital is typed with Shift down.
    juce::String pending;
    const auto flush = [&]
    {
        if (pending.isNotEmpty())
            xdotool ({"type", "--delay", "40", pending});
        pending.clear();
    };
    for (const auto character : text)
    {
        if (character > 127 && isCapital (character))
        {
            flush();
            xdotool ({"keydown", "shift"});
            xdotool ({"type", juce::String::charToString (character)});
            xdotool ({"keyup", "shift"});
        }
        else
            pending += juce::String::charToString (character);
    }
    flush();
    juce::Thread::sleep (settleMilliseconds);
}

void RealEditor::key (const juce::String& keyName)
{
    xdotool ({"key", keyName});
    juce::Thread::sleep (settleMilliseconds);
}

juce::Rectangle<int> RealEditor::windowBounds()
{
    // The host's top-level window, found by its title; the browser's own windows inside it are smaller.
    auto commandLine = displayEnvironment();
    commandLine.addArray ({findProgram ("xdotool").getFullPathName(), "search", "--onlyvisible", "--name",
                           "^" + windowName + "$", "getwindowgeometry", "--shell", "%@"});
    const auto result = runProcess (commandLine, closeMilliseconds);
    std::map<juce::String, int> values;
    juce::Rectangle<int> largest;
    for (const auto& line : juce::StringArray::fromLines (result.output))
    {
        values[line.upToFirstOccurrenceOf ("=", false, false)] =
            line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        if (line.startsWith ("SCREEN="))
        {
            const juce::Rectangle<int> bounds (values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
            if (bounds.getWidth() * bounds.getHeight() > largest.getWidth() * largest.getHeight())
                largest = bounds;
        }
    }
    return largest;
}

juce::Image RealEditor::screenshot (juce::Rectangle<int> area)
{
    const auto file = home.getChildFile ("screen-" + juce::Uuid().toString() + ".png");
    auto commandLine = displayEnvironment();
    commandLine.addArray ({findProgram ("import").getFullPathName(), "-window", "root", "-crop",
                           juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" +
                               juce::String (area.getX()) + "+" + juce::String (area.getY()),
                           "+repage", "png:" + file.getFullPathName()});
    runProcess (commandLine, closeMilliseconds);
    auto image = juce::ImageFileFormat::loadFrom (file);
    // KESTRUNE_EDITOR_PICTURES names a folder that keeps every picture, in order, for a person to look at.
    if (const auto keep = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_EDITOR_PICTURES", {}); keep.isNotEmpty())
    {
        static int taken = 0;
        juce::File (keep).createDirectory();
        file.moveFileTo (juce::File (keep).getChildFile (juce::String (++taken).paddedLeft ('0', 3) + ".png"));
    }
    file.deleteFile();
    return image;
}

juce::Image RealEditor::waitForPicture (const juce::String& what, juce::Rectangle<int> steadyArea,
                                        const std::function<bool (const juce::Image&)>& shows, int timeoutMilliseconds)
{
    // A text caret blinking in the area is no change; a paint in progress is.
    constexpr double steadyShare = 0.005;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    juce::Image previous;
    for (;;)
    {
        auto now = screenshot();
        if (now.isValid() && shows (now))
        {
            if (previous.isValid() && changedShare (previous, now, steadyArea) < steadyShare)
                return now;
            previous = now;
        }
        else
            previous = {};
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            problems << what << " did not show within " << timeoutMilliseconds << " ms\n";
            return {};
        }
        juce::Thread::sleep (pollMilliseconds);
    }
}

juce::Rectangle<int> RealEditor::settledBounds (juce::Rectangle<int> before)
{
    auto last = windowBounds();
    waitUntil (
        [&]
        {
            const auto now = windowBounds();
            const bool settled = now == last && now.getWidth() != before.getWidth();
            last = now;
            return settled;
        });
    return last;
}

juce::Image chooseLightTheme (RealEditor& editor, juce::Point<int> menuButton, juce::Point<int> lightChoice)
{
    // Each step waits until the Light button's place has changed: to the menu, to the menu in the new theme, and
    // to the page once the menu has gone.
    const auto place = juce::Rectangle<int> (60, 20).withCentre (lightChoice);
    auto before = editor.screenshot();
    const auto changed = [&] (const juce::Image& now) { return changedShare (before, now, place) > 0.2; };
    editor.click (menuButton);
    before = editor.waitForPicture ("the menu", place, changed);
    if (! before.isValid())
        return {};
    editor.click (lightChoice);
    before = editor.waitForPicture ("the menu in the light theme", place, changed);
    if (! before.isValid())
        return {};
    editor.key ("Escape");
    return editor.waitForPicture ("the page in the light theme", place, changed);
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    for (int waited = 0; waited < timeoutMilliseconds; waited += pollMilliseconds)
    {
        if (condition())
            return true;
        juce::Thread::sleep (pollMilliseconds);
    }
    return condition();
}

bool RealEditor::close()
{
    closed = true;
    bool ended = false;
    if (run != nullptr)
    {
        if (hostPid > 0 && run->isRunning())
            kill (hostPid, SIGTERM);
        ended = run->waitForProcessToFinish (closeMilliseconds);
        if (! ended)
        {
            problems << "the host did not end within " << closeMilliseconds << " ms of being asked to\n";
            run->kill();
        }
        ended = ended && run->getExitCode() == 0;
    }
    // Xvfb, the host, the browser's helper and its web processes all carry the run's HOME.
    strays = reapProcessesWithHome (home.getFullPathName());
    return ended;
}

int coloursIn (const juce::Image& image, juce::Rectangle<int> area, int enough)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::set<juce::uint32> colours;
    const auto inside = area.getIntersection (image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom() && static_cast<int> (colours.size()) < enough; ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            colours.insert (pixels.getPixelColour (x, y).getARGB());
    return std::min (enough, static_cast<int> (colours.size()));
}

double changedShare (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    constexpr int noticeableLevels = 24; // of 255, in any channel
    const auto inside = area.getIntersection (before.getBounds()).getIntersection (after.getBounds());
    if (inside.isEmpty())
        return 0;
    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
    int changed = 0;
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
        {
            const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
            if (std::abs (p.getRed() - q.getRed()) > noticeableLevels ||
                std::abs (p.getGreen() - q.getGreen()) > noticeableLevels ||
                std::abs (p.getBlue() - q.getBlue()) > noticeableLevels)
                ++changed;
        }
    return static_cast<double> (changed) / (inside.getWidth() * inside.getHeight());
}

juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::map<juce::uint32, int> counts;
    const auto inside = area.getIntersection (image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            ++counts[pixels.getPixelColour (x, y).getARGB()];
    const auto best = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    return best == counts.end() ? juce::Colour() : juce::Colour (best->first);
}
} // namespace kestrune::test
