/*
 * Turns the command line into a HostOptions in one pass from left to right, then checks that the
 * options make sense together. An ArgumentReader hands out the arguments and converts and
 * range-checks the values that options take, while the loop in parseOptions decides what each one
 * means. Whatever is wrong is thrown as a badArguments error that names the option or the text at
 * fault. Files are only turned into paths here, not opened.
 */
#include "Options.h"

#include "HostError.h"
#include "Numbers.h"

#include <cmath>

namespace kestrune::host
{
namespace
{
    // These limits are inclusive, as numberOf accepts both ends of its range.
    constexpr double lowestSampleRateHz = 8000;
    constexpr double highestSampleRateHz = 384000;
    constexpr int largestBlockSize = 65536;
    constexpr double highestTempoBpm = 999;

    // A negative number is a value, not an option: "-6" parses as a number and gives false,
    // "--set" and "-h" give true.
    bool isOption (const juce::String& argument)
    {
        return argument.startsWith ("-") && ! parseNumber (argument).has_value();
    }

    // Tells whether the argument after --render or --editor belongs to it as a further WAV, or is
    // something else such as the bundle.
    bool isWavName (const juce::String& argument)
    {
        return ! isOption (argument) && argument.endsWithIgnoreCase (".wav");
    }

    // A cursor over the arguments. The ...Of methods take the value that follows an option and
    // throw when it is missing or malformed; the option's name is passed along only for the
    // message.
    class ArgumentReader
    {
    public:
        explicit ArgumentReader (const juce::StringArray& a)
            : arguments (a)
        {
        }

        bool atEnd() const { return next >= arguments.size(); }
        // Does not check for the end itself: the main loop and valueOf ask atEnd first.
        juce::String take() { return arguments[next++]; }
        // Gives an empty string at the end, which is neither an option nor a WAV name.
        juce::String peek() const { return atEnd() ? juce::String() : arguments[next]; }

        juce::String valueOf (const juce::String& option)
        {
            // A following option is not swallowed as a value: "--preset --render" complains about
            // --preset.
            if (atEnd() || isOption (peek()))
                throw badArguments (option + " needs a value");
            return take();
        }

        juce::File fileOf (const juce::String& option)
        {
            // A relative path counts from the working directory; getChildFile takes an absolute
            // path as it is.
            return juce::File::getCurrentWorkingDirectory().getChildFile (valueOf (option));
        }

        // Both bounds are allowed, so callers that need a value above 0 pass 0 as the lowest and
        // refuse 0 themselves.
        double numberOf (const juce::String& option, double lowest, double highest)
        {
            const auto text = valueOf (option);
            const auto value = parseNumber (text);
            if (! value || *value < lowest || *value > highest)
                throw badArguments (option + " takes a number from " + juce::String (lowest) + " to " +
                                    juce::String (highest) + ", not '" + text + "'");
            return *value;
        }

        ParameterSetting settingOf (const juce::String& option, bool normalised)
        {
            return settingFrom (option, valueOf (option), normalised);
        }

        static ParameterSetting settingFrom (const juce::String& option, const juce::String& text, bool normalised)
        {
            // Split at the first equals sign, so a value may contain more of them: "Mode=a=b"
            // gives "Mode" and "a=b". An identifier cannot contain one.
            const auto identifier = text.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();
            if (! text.containsChar ('=') || identifier.isEmpty() || value.isEmpty())
                throw badArguments (option + " takes ID=VALUE, not '" + text + "'");
            // Checked here because Parameters::apply relies on the text being a number. A plain
            // value is left as text, since only the loaded plug-in can tell what it means.
            if (normalised)
            {
                const auto number = parseNumber (value);
                if (! number || *number < 0 || *number > 1)
                    throw badArguments (option + " takes a value from 0 to 1, not '" + value + "'");
            }
            return {identifier, value, normalised};
        }

        TimedSetting timedSettingOf (const juce::String& option)
        {
            const auto text = valueOf (option);
            const auto at = text.lastIndexOfChar ('@');
            const auto seconds = parseNumber (text.substring (at + 1).trim());
            // Without an @ the position is -1, which has to be refused before it is used to cut
            // the text below.
            if (at < 0 || ! seconds || *seconds < 0)
                throw badArguments (option + " takes ID=VALUE@SECONDS, not '" + text + "'");
            return {settingFrom (option, text.substring (0, at), false), *seconds};
        }

    private:
        // Held by reference: the array must outlive the reader, as it does within parseOptions.
        const juce::StringArray& arguments;
        int next = 0;
    };

    // Refuses options that contradict each other or would have no effect. It runs on the finished
    // options, so their order on the command line does not matter. The first failing check gives
    // the message; later checks may lean on earlier ones.
    void checkCombination (const HostOptions& o)
    {
        if (o.bundle == juce::File())
            throw badArguments ("no plug-in bundle given");
        // --midi-out is named as well because it sets render itself.
        if (! o.listParameters && ! o.render && ! o.editor)
            throw badArguments ("nothing to do: give --list-parameters, --render, --midi-out or --editor");
        if (o.editor && o.render)
            throw badArguments ("--editor plays live and cannot be combined with --render or --midi-out");
        // The renderer takes its length from --seconds or else from the input, so one of them has
        // to exist.
        if (o.render && o.input == juce::File() && ! o.seconds)
            throw badArguments ("a render without an input WAV needs --seconds");
        if (o.noise && o.input != juce::File())
            throw badArguments ("--noise replaces the input WAV; give one or the other");
        if (o.noise && ! o.render)
            throw badArguments ("--noise belongs to a render");
        if (o.screenshot != juce::File() && ! o.editor)
            throw badArguments ("--screenshot needs --editor");
        // A new option that only the editor honours belongs in this condition and in its message.
        if (! o.editor && (! o.automation.empty() || o.savedState != juce::File() || o.paintTime || o.reopenings > 0 ||
                           o.cpuShareSeconds > 0))
            throw badArguments ("--automate, --save-state, --paint-time, --reopen and --cpu-share need --editor");
        if (! o.companions.empty() && ! o.editor)
            throw badArguments ("several bundles play together only with --editor");
        // Only what would disturb the count or quit on its own terms is excluded; --automate and
        // --save-state are still accepted.
        if (o.reopenings > 0 &&
            (o.screenshot != juce::File() || o.paintTime || ! o.companions.empty() || o.cpuShareSeconds > 0))
            throw badArguments (
                "--reopen runs alone: not with --screenshot, --paint-time, --cpu-share or a second bundle");
    }
} // namespace

HostOptions parseOptions (const juce::StringArray& arguments)
{
    HostOptions o;
    ArgumentReader reader (arguments);
    // The delay has a default, so its value alone cannot show whether --after was given.
    bool delayGiven = false;

    while (! reader.atEnd())
    {
        // Each turn takes at least one argument, so the loop ends; a branch takes the option's
        // values from the same reader.
        const auto a = reader.take();

        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--list-parameters")
            o.listParameters = true;
        else if (a == "--set" || a == "--set-normalised")
            o.settings.push_back (reader.settingOf (a, a == "--set-normalised"));
        else if (a == "--log-parameters")
            o.parameterLog = reader.fileOf (a);
        else if (a == "--preset")
            o.preset = reader.fileOf (a);
        else if (a == "--render")
        {
            // --render OUT.wav, or --render IN.wav OUT.wav
            o.render = true;
            // The first file is the output unless another WAV name follows, in which case it
            // becomes the input: "--render a.wav" writes a.wav, "--render a.wav b.wav" reads a.wav
            // and writes b.wav. An argument such as "Synth.vst3" after the output is left for the
            // loop.
            o.output = reader.fileOf (a);
            if (isWavName (reader.peek()))
            {
                o.input = o.output;
                o.output = reader.fileOf (a);
            }
        }
        else if (a == "--midi-out")
        {
            // Makes the run a render, but leaves output unset, so that no WAV is written unless
            // --render names one.
            o.render = true;
            o.midiOutput = reader.fileOf (a);
        }
        else if (a == "--seconds")
        {
            // At most one day. Zero passes the inclusive range and is refused next.
            o.seconds = reader.numberOf (a, 0, 24 * 3600);
            if (*o.seconds <= 0)
                throw badArguments ("--seconds must be above 0");
        }
        else if (a == "--noise")
            o.noise = true;
        else if (a == "--rate")
            o.sampleRate = reader.numberOf (a, lowestSampleRateHz, highestSampleRateHz);
        else if (a == "--block")
        {
            // Read as a double, so that 512.5 gets its own message; within this range the
            // conversion to int is exact.
            const auto block = reader.numberOf (a, 1, largestBlockSize);
            if (block != std::floor (block))
                throw badArguments ("--block takes a whole number of samples");
            o.blockSize = static_cast<int> (block);
        }
        else if (a == "--tempo")
        {
            o.tempoBpm = reader.numberOf (a, 0, highestTempoBpm);
            if (o.tempoBpm <= 0)
                throw badArguments ("--tempo must be above 0");
        }
        else if (a == "--stopped")
            o.stopped = true;
        else if (a == "--editor")
        {
            o.editor = true;
            // Only a WAV name is taken, so "--editor Synth.vst3" still leaves the bundle to the
            // loop.
            if (isWavName (reader.peek()))
                o.input = reader.fileOf (a);
        }
        else if (a == "--screenshot")
            o.screenshot = reader.fileOf (a);
        else if (a == "--automate")
            o.automation.push_back (reader.timedSettingOf (a));
        else if (a == "--save-state")
            o.savedState = reader.fileOf (a);
        else if (a == "--paint-time")
            o.paintTime = true;
        else if (a == "--cpu-share")
        {
            o.cpuShareSeconds = reader.numberOf (a, 0, 3600);
            if (o.cpuShareSeconds <= 0)
                throw badArguments ("--cpu-share must be above 0");
        }
        else if (a == "--reopen")
        {
            // At least 2, since half of the openings are closed at once and the others are not.
            const auto times = reader.numberOf (a, 2, 1000);
            if (times != std::floor (times))
                throw badArguments ("--reopen takes a whole number of times");
            o.reopenings = static_cast<int> (times);
        }
        else if (a == "--after")
        {
            o.screenshotDelaySeconds = reader.numberOf (a, 0, 3600);
            delayGiven = true;
        }
        else if (isOption (a))
            throw badArguments ("unknown option '" + a + "' (--help lists them)");
        else if (o.bundle == juce::File())
            o.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (a);
        else
            o.companions.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (a));
    }

    // Returned before the checks below, so --help works without a bundle. An unknown option or a
    // bad value has already thrown in the loop, even beside --help.
    if (o.help)
        return o;
    // Checked here and not in checkCombination, because HostOptions does not record that --after
    // was given.
    if (delayGiven && o.screenshot == juce::File())
        throw badArguments ("--after belongs to --screenshot");
    checkCombination (o);
    return o;
}

juce::String usageText()
{
    // The defaults in this text are typed in, not taken from HostOptions or the fallback rate in
    // Main.cpp, so a changed default must be changed here too.
    return R"(usage: kestrune-host BUNDLE.vst3 [MORE.vst3...] [options]

Loads a VST3 plug-in and renders through it, or shows its editor while it plays.

Plug-in state
  --preset FILE             load a state: an XML file of the plug-in's state, or a raw state chunk
  --set ID=VALUE            set a parameter to a plain value (as its text would read: -6, On, ...)
  --set-normalised ID=VALUE set a parameter to a normalised value from 0 to 1
                            ID is the parameter's identifier, its host number or its name
  --list-parameters         print id, name, default and current value of every parameter
  --log-parameters FILE     write every parameter change and gesture the plug-in reports, with its time

Rendering
  --render [IN.wav] OUT.wav play IN.wav (or --seconds of silence) through the plug-in into OUT.wav
  --midi-out FILE.mid       write the MIDI the plug-in emits (alone, renders without a WAV)
  --seconds N               length of the render (without an input: of silence)
  --noise                   white noise at +-0.5 in place of silence
  --rate HZ                 sample rate (default: the input's, or 48000)
  --block N                 block size in samples (default 512)

Transport
  --tempo BPM               tempo (default 120), in 4/4
  --stopped                 the transport stands still at bar 1

Editor
  --editor [IN.wav]         open the editor and play IN.wav in a loop (or a demo phrase) through the
                            plug-in to the audio device (discarded when there is none); quits when the
                            window closes
  --screenshot FILE.png     take a picture of the editor, write it and quit
  --after SECONDS           when to take it (default 1)
  --automate ID=VALUE@SECONDS
                            set a parameter that many seconds after the editor opened, as automation would
  --save-state FILE         write the plug-in's whole state when the editor closes (--preset reads it)
  --paint-time              print the milliseconds from creating the editor until its page shows, and quit
  --cpu-share SECONDS       print the share of a core that the host and its child processes (the web view's)
                            use over that many seconds while playing without the editor, and again with it
                            open and settled for 5 s, then the editor's own share (the difference), and quit
  --reopen N                open and close the editor N times while it plays, half of them at once, then
                            print the descriptors and child processes left over, and fail on a leak

Further bundles, with --editor, open beside the first in one process, each playing; the settings, the preset
and --automate go to the first, and --paint-time waits for every page.

In editor mode SIGTERM and SIGINT close the editor as its window's close button does.

Exit codes: 0 done, 1 failure (bundle, plug-in or file), 2 bad arguments, 3 no display for --editor.
)";
}
} // namespace kestrune::host
