/*
 * Shows plug-in editors in windows while the plug-ins play, and runs the message loop until
 * something stops it, such as a closed window or a finished screenshot. runEditor either hands
 * over to the reopening trial or starts playback, opens the editors, waits in the loop and then
 * tears down in a fixed order. The windows own the editors, while the screenshot only refers to
 * one, so it must go before them.
 */
#include "EditorMode.h"

#include "EditorTimers.h"
#include "EditorTrials.h"
#include "LivePlayback.h"
#include "X11Display.h"

#include <iostream>

namespace kestrune::host
{
namespace
{
    // Closing any of these windows ends the message loop and with it the whole session; the window
    // itself is deleted later by its owner.
    class EditorWindow final : public juce::DocumentWindow
    {
    public:
        EditorWindow (const juce::String& title, juce::AudioProcessorEditor* editor, juce::Point<int> topLeft)
            : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            // The window takes ownership of the editor and, with true, sizes itself to fit it.
            setContentOwned (editor, true);
            setResizable (editor->isResizable(), false);
            setTopLeftPosition (topLeft);
            setVisible (true);
        }

        void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }
    };

    /** The plug-in's editor, or its parameters when it has none, named after the plug-in. */
    juce::AudioProcessorEditor* createEditor (juce::AudioPluginInstance& plugin)
    {
        // The result is a bare pointer that the caller must hand to an owner; here that is an
        // EditorWindow.
        auto* editor = plugin.createEditorIfNeeded();
        if (editor == nullptr)
        {
            std::cerr << "kestrune-host: " << plugin.getName() << " has no editor; showing its parameters\n";
            editor = new juce::GenericAudioProcessorEditor (plugin);
        }
        editor->setName (plugin.getName());
        return editor;
    }

    /** Places windows side by side, in rows across the screen, so that none hides another's editor. */
    class WindowRows
    {
    public:
        juce::Point<int> place (juce::Component& editor)
        {
            const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            const int width = display != nullptr ? display->totalArea.getWidth() : 1920;
            // On a 1920-wide screen, editors of 800 x 600, 800 x 500 and 800 x 400 go to (0, 0),
            // (800, 0) and, as 1600 + 800 is too wide, (0, 600). Testing x > 0 keeps an editor
            // wider than the screen from skipping an empty row.
            if (x > 0 && x + editor.getWidth() > width)
            {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            const juce::Point<int> topLeft (x, y);
            x += editor.getWidth();
            rowHeight = std::max (rowHeight, editor.getHeight());
            return topLeft;
        }

    private:
        int x = 0, y = 0, rowHeight = 0;
    };

    /** `--reopen`: the editor opened and closed again and again while the plug-in plays. */
    ExitCode runReopenTrial (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options)
    {
        LivePlayback playback (plugin, source, options);
        std::cerr << "kestrune-host: " << playback.start() << '\n';
        // The factory gives back two things: the window, which owns the editor, as its return
        // value, and the bare editor through the reference.
        ReopenTrial trial (options.reopenings,
                           [&plugin] (juce::Component*& editor) -> std::unique_ptr<juce::Component>
                           {
                               auto* e = createEditor (plugin);
                               editor = e;
                               return std::make_unique<EditorWindow> (plugin.getName(), e, juce::Point<int>());
                           });
        auto closeOnSignal = std::make_unique<CloseOnSignal>();
        juce::MessageManager::getInstance()->runDispatchLoop();
        closeOnSignal.reset();
        playback.stop();
        return trial.passed() ? ExitCode::ok : ExitCode::failure;
    }

    /** Waits, takes a picture of the editor, writes it as PNG and ends the message loop. */
    class Screenshot final : private juce::Timer
    {
    public:
        Screenshot (juce::Component& e, const juce::File& f, double delaySeconds)
            : editor (e)
            , file (f)
        {
            // At least 1 ms, so a delay that rounds to 0 still gives a valid timer interval.
            startTimer (std::max (1, juce::roundToInt (delaySeconds * 1000)));
        }

        // Starts as a failure, so a loop that ends before the timer fires, say because the window
        // was closed, is reported as no picture.
        ExitCode result = ExitCode::failure;

    private:
        void timerCallback() override
        {
            // A juce::Timer repeats until stopped, and one picture is wanted.
            stopTimer();
            result = write (take()) ? ExitCode::ok : ExitCode::failure;
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }

        juce::Image take()
        {
            // The screen holds what an embedded editor drew in windows of its own; the component alone does not.
            if (auto fromScreen = x11::grabFromScreen (editor); fromScreen.isValid())
                return fromScreen;
            return editor.createComponentSnapshot (editor.getLocalBounds(), true);
        }

        bool write (const juce::Image& image) const
        {
            // The old file is deleted since the output stream would append to it; an invalid image
            // or a folder that cannot be made stops before that.
            if (! image.isValid() || ! file.getParentDirectory().createDirectory() ||
                (file.exists() && ! file.deleteFile()))
            {
                std::cerr << "kestrune-host: could not take or write the screenshot " << file.getFullPathName() << '\n';
                return false;
            }
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            const auto written = out.openedOk() && png.writeImageToStream (image, out);
            // Buffered bytes may reach the disk only now, so the status is checked after the flush
            // to catch a late write error.
            out.flush();
            if (! written || out.getStatus().failed())
            {
                std::cerr << "kestrune-host: could not write " << file.getFullPathName() << '\n';
                return false;
            }
            return true;
        }

        juce::Component& editor;
        const juce::File file;
    };

    /** The plug-in's whole state as the host keeps it, which --preset reads back. */
    bool saveState (juce::AudioPluginInstance& plugin, const juce::File& file)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        // An empty state counts as a failure, since there would be nothing to load back.
        if (state.isEmpty() || ! file.getParentDirectory().createDirectory() ||
            ! file.replaceWithData (state.getData(), state.getSize()))
        {
            std::cerr << "kestrune-host: could not save the state to " << file.getFullPathName() << '\n';
            return false;
        }
        return true;
    }
} // namespace

ExitCode runEditor (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options,
                    const Parameters& parameters, std::vector<Companion>& companions)
{
    // The reopening trial plays the first plug-in alone and returns here, before companions,
    // screenshots or a saved state come into play.
    if (options.reopenings > 0)
        return runReopenTrial (plugin, source, options);

    // Each plug-in plays its own source, as tracks of a host do.
    std::vector<std::unique_ptr<LivePlayback>> playbacks;
    playbacks.push_back (std::make_unique<LivePlayback> (plugin, source, options));
    for (auto& companion : companions)
        playbacks.push_back (std::make_unique<LivePlayback> (*companion.plugin, *companion.source, options));
    for (auto& playback : playbacks)
        std::cerr << "kestrune-host: " << playback->start() << '\n';

    WindowRows rows;
    std::vector<std::unique_ptr<EditorWindow>> windows;
    std::unique_ptr<Screenshot> screenshot;
    std::unique_ptr<PaintWatch> paintWatch;
    // Captures by reference because it fills the locals above, and it may run later, when the CPU
    // trial calls it; those locals must therefore outlive cpuShare.
    const auto openEditors = [&]
    {
        // Taken before the first createEditor, so that the start time handed to PaintWatch lies
        // before the editors are built.
        const auto creationMilliseconds = juce::Time::getMillisecondCounterHiRes();
        auto* editor = createEditor (plugin);
        std::vector<juce::Component*> editors{editor};
        windows.push_back (std::make_unique<EditorWindow> (plugin.getName(), editor, rows.place (*editor)));
        for (auto& companion : companions)
        {
            auto* e = createEditor (*companion.plugin);
            editors.push_back (e);
            windows.push_back (std::make_unique<EditorWindow> (companion.plugin->getName(), e, rows.place (*e)));
        }

        if (options.screenshot != juce::File())
            screenshot = std::make_unique<Screenshot> (*editor, options.screenshot, options.screenshotDelaySeconds);
        if (options.paintTime)
            paintWatch = std::make_unique<PaintWatch> (editors, creationMilliseconds);
    };

    // The CPU trial measures the plug-ins playing before their editors open, and opens them itself.
    std::unique_ptr<CpuShareWatch> cpuShare;
    if (options.cpuShareSeconds > 0)
        cpuShare = std::make_unique<CpuShareWatch> (options.cpuShareSeconds, openEditors);
    else
        openEditors();
    auto automation = std::make_unique<EditorAutomation> (parameters, options.automation);
    auto closeOnSignal = std::make_unique<CloseOnSignal>();

    juce::MessageManager::getInstance()->runDispatchLoop();

    // Read before the teardown below deletes the screenshot. Without one the end of the loop
    // counts as success.
    const auto result = screenshot == nullptr ? ExitCode::ok : screenshot->result;
    if (screenshot != nullptr && result != ExitCode::ok)
        std::cerr << "kestrune-host: no screenshot was written\n";

    // The editors go before the playback stops, and long before the plug-ins are deleted.
    closeOnSignal.reset();
    automation.reset();
    // The CPU trial holds the function that opens editors, and the paint watch and screenshot were
    // given existing ones, so all three go before the windows.
    cpuShare.reset();
    paintWatch.reset();
    screenshot.reset();
    windows.clear();
    for (auto& playback : playbacks)
        playback->stop();

    // Saved after the editors are gone and playback has stopped, so it includes what was changed
    // in them. A failed save overrides the screenshot's result.
    if (options.savedState != juce::File() && ! saveState (plugin, options.savedState))
        return ExitCode::failure;
    return result;
}
} // namespace kestrune::host
