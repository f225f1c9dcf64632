#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace kestrune::host
{
/** Writes every parameter change and every gesture's begin and end that the plug-in tells its host about, one
    tab-separated line each, as it happens:

        milliseconds  begin|value|end  identifier  normalised value  value text

    The time counts from the log's creation. The plug-in may report from any thread; lines never interleave. */
class ParameterLog final : private juce::AudioProcessorListener
{
public:
    /** Throws a HostError when the file cannot be written. */
    ParameterLog (juce::AudioPluginInstance& plugin, const Parameters& parameters, const juce::File& file);
    ~ParameterLog() override;

    ParameterLog (const ParameterLog&) = delete;
    ParameterLog& operator= (const ParameterLog&) = delete;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    void write (const char* kind, int index, std::optional<float> changedTo);

    juce::AudioPluginInstance& plugin;
    const Parameters& parameters;
    const double startMilliseconds;
    juce::CriticalSection lock;
    std::unique_ptr<juce::FileOutputStream> out;
};
} // namespace kestrune::host
