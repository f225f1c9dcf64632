#pragma once

#include "BlockRunner.h"
#include "Options.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace kestrune::host
{
/** Plays the source through the plug-in in real time: to the default audio output when there is one, else on a
    clock of its own, with the output discarded, so that the plug-in and its editor run as they would in a host. */
class LivePlayback final : private juce::AudioIODeviceCallback
{
public:
    LivePlayback (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options);
    ~LivePlayback() override;

    /** Starts playing; returns what plays, for the user. */
    juce::String start();
    void stop();

private:
    class DiscardingClock;

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Runs the plug-in over numSamples and copies its output to the device's channels (none: discarded). */
    void play (float* const* outputs, int numOutputs, int numSamples) noexcept;

    Transport transport;
    BlockRunner runner;
    const std::optional<double> preferredRate;
    const int preferredBlockSize;
    int preparedBlockSize = 0;

    juce::AudioDeviceManager devices;
    std::unique_ptr<DiscardingClock> clock;
};
} // namespace kestrune::host
