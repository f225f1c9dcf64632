/*
 * Listens to the plug-in and writes a line for each change or gesture it reports. All three
 * callbacks end in one write method, which looks up the parameter, builds the line and appends it
 * under a lock. The plug-in and the Parameters are held by reference and must outlive the log.
 */
#include "ParameterLog.h"

#include "HostError.h"

namespace kestrune::host
{
ParameterLog::ParameterLog (juce::AudioPluginInstance& p, const Parameters& known, const juce::File& file)
    : plugin (p)
    , parameters (known)
    , startMilliseconds (juce::Time::getMillisecondCounterHiRes())
{
    // The old log is removed because FileOutputStream would append to it.
    if (! file.getParentDirectory().createDirectory() || (file.exists() && ! file.deleteFile()))
        throw failure ("cannot write the parameter log " + file.getFullPathName());
    out = std::make_unique<juce::FileOutputStream> (file);
    if (! out->openedOk())
        throw failure ("cannot write the parameter log " + file.getFullPathName());
    // Registered last: callbacks may come at once and need the open stream, and a constructor that
    // throws leaves no listener behind.
    plugin.addListener (this);
}

ParameterLog::~ParameterLog()
{
    plugin.removeListener (this);
}

void ParameterLog::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    write ("value", index, value);
}

void ParameterLog::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    write ("begin", index, {});
}

void ParameterLog::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    write ("end", index, {});
}

void ParameterLog::write (const char* kind, int index, std::optional<float> changedTo)
{
    // JUCE's array gives null for an index out of range; such a report is dropped.
    const auto* parameter = plugin.getParameters()[index];
    if (parameter == nullptr)
        return;
    // A gesture brings no value of its own, so its line shows the parameter's current one.
    const auto value = changedTo.value_or (parameter->getValue());
    const auto line = juce::String (juce::Time::getMillisecondCounterHiRes() - startMilliseconds, 1) + "\t" + kind +
                      "\t" + parameters.identifierOf (*parameter) + "\t" + juce::String (value, 6) + "\t" +
                      describeValue (*parameter, value) + "\n";
    // The line is built before the lock is taken, so reporting threads wait for each other only
    // while writing.
    const juce::ScopedLock held (lock);
    // Flushed line by line: a reader follows the log while the host runs.
    out->writeText (line, false, false, nullptr);
    out->flush();
}
} // namespace kestrune::host
