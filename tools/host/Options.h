#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kestrune::host
{
/** One `--set` or `--set-normalised` from the command line. */
struct ParameterSetting
{
    juce::String identifier;
    juce::String value;
    bool normalised = false;
};

/** One `--automate`: a setting that the host applies while the editor is open, as automation would. */
struct TimedSetting
{
    ParameterSetting setting;
    double seconds = 0; // after the editor opened
};

/** What the command line asks for. Files are as given, not yet checked for existence. */
struct HostOptions
{
    static constexpr int defaultBlockSize = 512;
    static constexpr double defaultTempoBpm = 120;
    static constexpr double defaultScreenshotDelaySeconds = 1;

    bool help = false;
    juce::File bundle;
    std::vector<juce::File> companions; // further bundles shown beside the first in editor mode, each playing

    juce::File preset;                      // none when it is the default File
    std::vector<ParameterSetting> settings; // applied in command-line order, after the preset
    bool listParameters = false;
    juce::File parameterLog; // every change and gesture the plug-in reports; none when default

    bool render = false;
    juce::File input;      // a WAV to play through the plug-in; none when default
    juce::File output;     // the rendered WAV; none when default
    juce::File midiOutput; // the MIDI the plug-in emits, as a Standard MIDI File; none when default
    std::optional<double> seconds;
    bool noise = false;

    std::optional<double> sampleRate; // Hz; otherwise the input's rate, or 48 kHz
    int blockSize = defaultBlockSize;
    double tempoBpm = defaultTempoBpm;
    bool stopped = false;

    bool editor = false;
    juce::File screenshot;
    double screenshotDelaySeconds = defaultScreenshotDelaySeconds;
    std::vector<TimedSetting> automation; // in command-line order
    juce::File savedState;                // the plug-in's whole state, written when the editor closes
    bool paintTime = false;
    double cpuShareSeconds = 0; // above 0: measures the share of a core that the open editor uses over so long
    int reopenings = 0; // 2 or more: opens and closes the editor so many times while it plays, then reports leaks
};

/** Reads the arguments (without the program name). Throws a HostError with ExitCode::badArguments, whose message
    says what is wrong, when they do not form a run the host can do. */
HostOptions parseOptions (const juce::StringArray& arguments);

/** The text that `--help` prints. */
juce::String usageText();
} // namespace kestrune::host
