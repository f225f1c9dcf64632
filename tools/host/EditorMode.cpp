#include "EditorMode.h"

#include "EditorTimers.h"
#include "LivePlayback.h"
#include "X11Display.h"

#include <iostream>

namespace kestrune::host
{
namespace
{
    class EditorWindow final : public juce::DocumentWindow
    {
    public:
        EditorWindow (const juce::String& title, juce::AudioProcessorEditor* editor)
            : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (editor, true);
            setResizable (editor->isResizable(), false);
            setTopLeftPosition (0, 0);
            setVisible (true);
        }

        void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }
    };

    /** Waits, takes a picture of the editor, writes it as PNG and ends the message loop. */
    class Screenshot final : private juce::Timer
    {
    public:
        Screenshot (juce::Component& e, const juce::File& f, double delaySeconds)
            : editor (e)
            , file (f)
        {
            startTimer (std::max (1, juce::roundToInt (delaySeconds * 1000)));
        }

        ExitCode result = ExitCode::failure;

    private:
        void timerCallback() override
        {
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
            if (! image.isValid() || ! file.getParentDirectory().createDirectory() ||
                (file.exists() && ! file.deleteFile()))
            {
                std::cerr << "kestrune-host: could not take or write the screenshot " << file.getFullPathName() << '\n';
                return false;
            }
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            const auto written = out.openedOk() && png.writeImageToStream (image, out);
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
                    const Parameters& parameters)
{
    const auto creationMilliseconds = juce::Time::getMillisecondCounterHiRes();
    auto* editor = plugin.createEditorIfNeeded();
    if (editor == nullptr)
    {
        std::cerr << "kestrune-host: " << plugin.getName() << " has no editor; showing its parameters\n";
        editor = new juce::GenericAudioProcessorEditor (plugin);
    }

    LivePlayback playback (plugin, source, options);
    std::cerr << "kestrune-host: " << playback.start() << '\n';

    auto window = std::make_unique<EditorWindow> (plugin.getName(), editor);
    std::unique_ptr<Screenshot> screenshot;
    if (options.screenshot != juce::File())
        screenshot = std::make_unique<Screenshot> (*editor, options.screenshot, options.screenshotDelaySeconds);
    std::unique_ptr<PaintWatch> paintWatch;
    if (options.paintTime)
        paintWatch = std::make_unique<PaintWatch> (*editor, creationMilliseconds);
    auto automation = std::make_unique<EditorAutomation> (parameters, options.automation);
    auto closeOnSignal = std::make_unique<CloseOnSignal>();

    juce::MessageManager::getInstance()->runDispatchLoop();

    const auto result = screenshot == nullptr ? ExitCode::ok : screenshot->result;
    if (screenshot != nullptr && result != ExitCode::ok)
        std::cerr << "kestrune-host: no screenshot was written\n";

    // The editor goes before the playback stops, and long before the plug-in is deleted.
    closeOnSignal.reset();
    automation.reset();
    paintWatch.reset();
    screenshot.reset();
    window.reset();
    playback.stop();

    if (options.savedState != juce::File() && ! saveState (plugin, options.savedState))
        return ExitCode::failure;
    return result;
}
} // namespace kestrune::host
