// kestrune-host: loads a VST3 bundle, gives it tempo and transport, sets its parameters or a preset, and renders
// through it or shows its editor while it plays. See README.md.

#include "EditorMode.h"
#include "HostError.h"
#include "OfflineRender.h"
#include "Options.h"
#include "ParameterLog.h"
#include "Parameters.h"
#include "PluginLoader.h"
#include "PluginState.h"
#include "SignalSources.h"
#include "X11Display.h"

#include <cmath>
#include <csignal>
#include <iostream>
#include <optional>

#if JUCE_LINUX
#include <execinfo.h>
#include <unistd.h>
#endif

namespace kestrune::host
{
namespace
{
    // Used only when neither --rate nor an input WAV gives a sample rate.
    constexpr double fallbackSampleRateHz = 48000;

#if JUCE_LINUX
    /** A crash names itself and where it happened on stderr before the process dies of it as it would have, so
        that a trial that crashes on another machine leaves more than its exit status behind. Only calls that are
        safe in a signal handler. */
    extern "C" void reportCrash (int signalNumber)
    {
        constexpr char heading[] = "kestrune-host: crashed with signal ";
        // The length leaves out the literal's terminating zero. The result is kept only so that
        // write is not called with its result ignored; a handler could do nothing about a failed
        // write.
        [[maybe_unused]] auto written = write (STDERR_FILENO, heading, sizeof (heading) - 1);
        // The digits are built by hand because the formatting functions are not safe in a signal
        // handler. Signal 11 gives '1' and '1', signal 6 gives '0' and '6'.
        const char digits[] = {char ('0' + signalNumber / 10 % 10), char ('0' + signalNumber % 10), '\n'};
        written = write (STDERR_FILENO, digits, sizeof (digits));
        void* frames[64];
        backtrace_symbols_fd (frames, backtrace (frames, 64), STDERR_FILENO);
        // The default action must be back before the signal is raised again, or the handler would
        // be entered once more instead of the process dying of the signal.
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    void reportCrashes()
    {
        // The unwinder is loaded now: loading it inside the handler could allocate.
        void* frame[1];
        backtrace (frame, 1);
        for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal (s, reportCrash);
    }
#else
    void reportCrashes() {}
#endif

    std::unique_ptr<SignalSource> renderSource (const HostOptions& options, std::optional<Recording> recording)
    {
        // The recording comes first, and parseOptions refuses an input WAV together with --noise.
        // The flag differs from the one in editorSource: a render plays the file through once, the
        // editor loops it.
        if (recording)
            return std::make_unique<FilePlayback> (std::move (*recording), false);
        if (options.noise)
            return std::make_unique<WhiteNoise>();
        return std::make_unique<Silence>();
    }

    std::unique_ptr<SignalSource> editorSource (const HostOptions& options, std::optional<Recording> recording)
    {
        if (recording)
            return std::make_unique<FilePlayback> (std::move (*recording), true);
        // Without a WAV the editor gets a phrase at the transport's tempo rather than silence.
        return std::make_unique<DemoPhrase> (options.tempoBpm);
    }

    // Carries out one run. The order matters: the sample rate must be known before the plug-in
    // loads, the preset goes in before single settings so that they override it, and the listing
    // comes after both so that it shows their effect.
    ExitCode run (const HostOptions& options)
    {
        // Checked before a file is read or a plug-in loaded, so that a missing display ends at
        // once with its own exit code.
        if (options.editor && ! x11::displayAvailable())
            throw HostError (ExitCode::noDisplay, "--editor needs a display, and none answers (DISPLAY is '" +
                                                      juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) +
                                                      "'); render instead");

        std::optional<Recording> recording;
        if (options.input != juce::File())
            recording = readWav (options.input);
        // An explicit --rate wins over the file's rate: a 44100 Hz WAV with --rate 48000 runs the
        // plug-in at 48000.
        const auto sampleRate = options.sampleRate.value_or (recording ? recording->sampleRate : fallbackSampleRateHz);

        auto plugin = loadPlugin (options.bundle, sampleRate, options.blockSize);

        if (options.preset != juce::File())
            loadPreset (*plugin, options.preset);
        // Built after the preset is loaded, because its constructor reads the plug-in's state to
        // learn the identifiers.
        const Parameters parameters (*plugin);
        // The resulting texts go to stderr, which leaves stdout to the parameter list.
        for (const auto& setting : options.settings)
        {
            const auto text = parameters.apply (setting);
            std::cerr << "kestrune-host: " << setting.identifier << " = " << text << '\n';
        }
        if (options.listParameters)
            parameters.list (std::cout);
        // Created after the settings are applied, so those changes are not logged. It refers to
        // the plug-in and to parameters and is declared after both, so it is destroyed, and stops
        // listening, before they go.
        std::unique_ptr<ParameterLog> parameterLog;
        if (options.parameterLog != juce::File())
            parameterLog = std::make_unique<ParameterLog> (*plugin, parameters, options.parameterLog);

        if (options.render)
        {
            // The length is in samples at the render's rate: 2 seconds at 48000 give 96000, and a
            // WAV of 44100 samples at 44100 Hz gives 48000. Without --seconds there is a
            // recording, as checkCombination insists on one or the other. This must come before
            // the recording is moved into the source.
            const auto length =
                options.seconds
                    ? std::llround (*options.seconds * sampleRate)
                    : std::llround (recording->samples.getNumSamples() * sampleRate / recording->sampleRate);
            const auto source = renderSource (options, std::move (recording));
            renderOffline (*plugin, *source, options, sampleRate, length);
        }

        // Render and editor exclude each other in parseOptions, so the recording is moved from at
        // most once.
        if (options.editor)
        {
            const auto source = editorSource (options, std::move (recording));
            // Each companion has a phrase of its own but shares the first plug-in's sample rate
            // and block size.
            std::vector<Companion> companions;
            for (const auto& bundle : options.companions)
                companions.push_back ({loadPlugin (bundle, sampleRate, options.blockSize),
                                       std::make_unique<DemoPhrase> (options.tempoBpm)});
            return runEditor (*plugin, *source, options, parameters, companions);
        }
        return ExitCode::ok;
    }
} // namespace
} // namespace kestrune::host

int main (int argc, char* argv[])
{
    using namespace kestrune::host;

    // Installed first, so that a crash during the rest of the start-up is reported too.
    reportCrashes();
    x11::prepareXlib();

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        // Parsed before JUCE's GUI is initialised, so that --help and argument errors need nothing
        // of it.
        const auto options = parseOptions (arguments);
        if (options.help)
        {
            std::cout << usageText();
            return static_cast<int> (ExitCode::ok);
        }

        // Must outlive the plug-ins and windows: run's locals are gone by the time this is
        // destroyed, also when a HostError leaves run.
        const juce::ScopedJuceInitialiser_GUI juce;
        return static_cast<int> (run (options));
    }
    catch (const HostError& error)
    {
        std::cerr << "kestrune-host: " << error.what() << '\n';
        if (error.code == ExitCode::badArguments)
            std::cerr << "kestrune-host: --help shows the usage\n";
        return static_cast<int> (error.code);
    }
}
