/*
 * Drives the plug-in in real time, either from the audio device's callback or, without a usable
 * device, from a thread that paces itself by the clock. Both ways meet in one play function, which
 * cuts the request into blocks no larger than the runner was prepared for. Preparation has to come
 * before the first block: the device path does it when the device is about to start, the clock
 * path before its thread starts. Stopping halts whichever of the two is running before the runner
 * is released.
 */
#include "LivePlayback.h"

namespace kestrune::host
{
/** Stands in for a device when there is none: runs the plug-in a block at a time, as often as a device would. */
class LivePlayback::DiscardingClock final : public juce::Thread
{
public:
    DiscardingClock (LivePlayback& p, double sampleRate, int blockSize)
        : juce::Thread ("kestrune-host clock")
        , playback (p)
        , blockMilliseconds (1000.0 * blockSize / sampleRate)
        , block (blockSize)
    {
    }

    void run() override
    {
        auto due = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            playback.play (nullptr, 0, block);
            // The due time advances by the exact block length, not from the moment of waking, so
            // rounding the wait down to whole milliseconds adds no drift. 512 samples at 48000 Hz
            // are 10.67 ms. When the thread has fallen behind, it skips the wait and runs blocks
            // back to back until it has caught up.
            due += blockMilliseconds;
            if (const auto ahead = due - juce::Time::getMillisecondCounterHiRes(); ahead >= 1)
                wait (static_cast<int> (ahead));
        }
    }

private:
    LivePlayback& playback;
    const double blockMilliseconds;
    const int block;
};

LivePlayback::LivePlayback (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options)
    : transport (options.tempoBpm, ! options.stopped)
    , runner (plugin, source, transport)
    , preferredRate (options.sampleRate)
    , preferredBlockSize (options.blockSize)
{
}

LivePlayback::~LivePlayback()
{
    stop();
}

juce::String LivePlayback::start()
{
    constexpr int outputChannels = 2;
    constexpr double fallbackRateHz = 48000;

    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    // Zero leaves the choice of rate to the device.
    preferred.sampleRate = preferredRate.value_or (0);
    preferred.bufferSize = preferredBlockSize;
    const auto error = devices.initialise (0, outputChannels, nullptr, true, {}, &preferred);

    // Initialising can succeed without opening any device, so an empty error alone is not enough.
    if (auto* device = devices.getCurrentAudioDevice(); error.isEmpty() && device != nullptr)
    {
        // Adding the callback to an open device calls audioDeviceAboutToStart first, which
        // prepares the runner with the device's real rate and block size.
        devices.addAudioCallback (this);
        return "playing to " + device->getName() + " at " + juce::String (device->getCurrentSampleRate()) + " Hz";
    }

    devices.closeAudioDevice();
    const auto rate = preferredRate.value_or (fallbackRateHz);
    // A VST3 plug-in is set up for processing on the message thread, so prepare here rather than on the clock.
    runner.prepare (rate, preferredBlockSize);
    // Must be set before the thread starts, since play does nothing while it is zero.
    preparedBlockSize = preferredBlockSize;
    clock = std::make_unique<DiscardingClock> (*this, rate, preferredBlockSize);
    clock->startThread (juce::Thread::Priority::high);
    return "no audio device" + (error.isEmpty() ? juce::String() : " (" + error + ")") + ": playing at " +
           juce::String (rate) + " Hz and discarding the output";
}

void LivePlayback::stop()
{
    constexpr int clockStopMilliseconds = 2000;
    devices.removeAudioCallback (this);
    devices.closeAudioDevice();
    if (clock != nullptr)
    {
        // The thread has to end before the runner is released, as it may be in the middle of a
        // block. On the device path, removing the callback leads to audioDeviceStopped, which does
        // the release. A second stop finds no clock and releases nothing twice.
        clock->stopThread (clockStopMilliseconds);
        clock.reset();
        runner.release();
    }
}

void LivePlayback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    preparedBlockSize = device->getCurrentBufferSizeSamples();
    runner.prepare (device->getCurrentSampleRate(), preparedBlockSize);
}

void LivePlayback::audioDeviceStopped()
{
    runner.release();
}

void LivePlayback::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                     int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    play (outputs, numOutputs, numSamples);
}

void LivePlayback::play (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    // Besides meaning that nothing is prepared, a size of zero would keep the loop below from ever
    // advancing.
    if (preparedBlockSize < 1)
        return;
    const auto pluginOutputs = runner.numOutputChannels();
    for (int done = 0; done < numSamples;)
    {
        // A device may ask for more than it announced: 1024 samples with 480 prepared run as 480,
        // 480 and 64.
        const auto n = std::min (numSamples - done, preparedBlockSize);
        runner.process (n);
        for (int channel = 0; channel < numOutputs; ++channel)
        {
            if (outputs[channel] == nullptr)
                continue;
            // Device channels beyond the plug-in's repeat its last one, so a mono plug-in is heard
            // on both sides. A plug-in without outputs gives silence, because the device's buffer
            // may hold old data.
            if (pluginOutputs > 0)
                juce::FloatVectorOperations::copy (
                    outputs[channel] + done, runner.output().getReadPointer (std::min (channel, pluginOutputs - 1)), n);
            else
                juce::FloatVectorOperations::clear (outputs[channel] + done, n);
        }
        done += n;
    }
}
} // namespace kestrune::host
