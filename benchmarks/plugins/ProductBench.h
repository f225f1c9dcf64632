#pragma once

#include "shared/engines/dsp/Xorshift32.h"
#include "shared/services/processor/ProcessorBase.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A product's processor driven as a host drives it: stereo ±0.5 noise at 48 kHz in blocks of 128, a transport
// playing at 120 BPM. Each product's benchmarks are a program of their own (benchmarks/CMakeLists.txt): the products
// embed their presets under one and the same name, so two of them cannot share a program.
namespace kestrune::bench
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 128;

/** HOME in a fresh temporary folder while the processor lives, so that no settings file of the machine is read or
    written. */
class ScratchHome
{
public:
    ScratchHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("kestrune-bench-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        setHome (folder.getFullPathName());
    }
    ~ScratchHome()
    {
        setHome (previous);
        folder.deleteRecursively();
    }
    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

private:
    static void setHome (const juce::String& value)
    {
#if defined(_WIN32)
        _putenv_s ("HOME", value.toRawUTF8());
#else
        setenv ("HOME", value.toRawUTF8(), 1);
#endif
    }

    juce::File folder;
    juce::String previous;
};

struct PlayingTransport final : juce::AudioPlayHead
{
    static constexpr double bpm = 120.0;
    double ppq = 0.0;
    std::int64_t sample = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeInSamples (sample);
        info.setIsPlaying (true);
        return info;
    }

    void advance (int numSamples) noexcept
    {
        sample += numSamples;
        ppq += numSamples * bpm / (60.0 * sampleRate);
    }
};

/** One processor with everything it needs around it: the message thread's objects, its own home, a transport, and
    stereo noise to play through it (cycled, so that the blocks do not all carry the same samples). */
class ProductRig
{
public:
    explicit ProductRig (const std::function<std::unique_ptr<juce::AudioProcessor>()>& make)
        : processor (make())
    {
        // A host's wrapper starts the product on its "Init" preset; made directly, it holds the layout's defaults.
        if (auto* product = dynamic_cast<qel::plugin::ProcessorBase*> (processor.get());
            product != nullptr && product->presetStore().hasFactoryPreset ("Init"))
            product->presetStore().load (qel::plugin::PresetKind::factory, "Init");
        processor->setPlayHead (&transport);
        qel::fx::Xorshift32 random;
        noise.setSize (2, noiseLength);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noiseLength; ++i)
                noise.setSample (c, i, 0.5f * random.nextBipolar());
        const int channels =
            std::max ({2, processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()});
        buffer.setSize (channels, blockSize);
    }

    ~ProductRig() { processor.reset(); }

    /** Sets a parameter by its plain value, as the host's automation would. */
    void set (const juce::String& id, float plainValue)
    {
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                ranged != nullptr && ranged->paramID == id)
            {
                automate (*ranged, ranged->convertTo0to1 (plainValue));
                return;
            }
        std::fprintf (stderr, "no parameter %s\n", id.toRawUTF8());
        std::abort();
    }

    /** What a VST3 host's automation does: the value, then the listeners, on the audio thread. */
    static void automate (juce::AudioProcessorParameter& p, float normalised)
    {
        p.setValue (normalised);
        p.sendValueChangedMessageToListeners (normalised);
    }

    void prepare()
    {
        processor->prepareToPlay (sampleRate, blockSize);
        for (int i = 0; i < static_cast<int> (sampleRate) / blockSize; ++i) // a second to settle in
            block();
    }

    void block()
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, noise, c % 2, position, blockSize);
        midi.clear();
        processor->processBlock (buffer, midi);
        transport.advance (blockSize);
        position = (position + blockSize) % (noiseLength - blockSize);
    }

    juce::AudioProcessor& get() noexcept { return *processor; }

private:
    static constexpr int noiseLength = 4096;

    juce::ScopedJuceInitialiser_GUI gui;
    ScratchHome home;
    PlayingTransport transport;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioBuffer<float> noise, buffer;
    juce::MidiBuffer midi;
    int position = 0;
};

/** The cost of steady playing, per frame. */
inline void runProduct (benchmark::State& state, ProductRig& rig)
{
    rig.prepare();
    for (auto _ : state)
        rig.block();
    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** The 99.9th-percentile block's time as a share of a block's duration. */
inline double blockShareAtPercentile999 (std::vector<double> seconds, double blockSeconds)
{
    const auto at = seconds.begin() + static_cast<std::ptrdiff_t> (std::ceil (0.999 * double (seconds.size()))) - 1;
    std::nth_element (seconds.begin(), at, seconds.end());
    return *at / blockSeconds;
}

/** Every parameter moves in every block, each along a slow sine of its own phase (choices and switches change now
    and then); the counter "block_share" is the 99.9th-percentile block's wall time, the automation included, as a
    share of the block's duration. */
inline void runAutomation (benchmark::State& state, ProductRig& rig)
{
    constexpr int numBlocks = 10 * static_cast<int> (sampleRate) / blockSize; // ten seconds
    constexpr double cyclesPerBlock = 0.2 * blockSize / sampleRate;           // each parameter sweeps at 0.2 Hz
    constexpr double goldenPhase = 0.6180339887;
    constexpr double blockSeconds = blockSize / sampleRate;

    rig.prepare();
    const auto parameters = rig.get().getParameters();
    std::vector<double> seconds (numBlocks);
    double worstShare = 0.0;
    for (auto _ : state)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < parameters.size(); ++k)
            {
                const double turn = cyclesPerBlock * b + goldenPhase * k;
                ProductRig::automate (*parameters[k],
                                      static_cast<float> (0.5 + 0.5 * std::sin (2.0 * std::numbers::pi * turn)));
            }
            rig.block();
            seconds[static_cast<std::size_t> (b)] =
                std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
        worstShare = std::max (worstShare, blockShareAtPercentile999 (seconds, blockSeconds));
    }
    state.counters["block_share"] = worstShare;
    state.SetItemsProcessed (state.iterations() * numBlocks * blockSize);
}
using MakeProcessor = std::function<std::unique_ptr<juce::AudioProcessor>()>;

/** The heap in use, in bytes, large blocks that the C library maps on their own included; 0 where it does not tell. */
inline double heapInUse()
{
#if defined(__GLIBC__)
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
#else
    return 0.0;
#endif
}

/** What one more instance costs a host: the counter "create_ms" is the wall time to create and prepare it at 48 kHz,
    "memory_mb" the heap it then holds (0 where the C library does not tell). */
inline void runInstance (benchmark::State& state, const MakeProcessor& make)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const ScratchHome home;
    double fastest = 1.0e9, largest = 0.0;
    for (auto _ : state)
    {
        const double heapBefore = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        auto processor = make();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        fastest = std::min (fastest, ms);
        largest = std::max (largest, (heapInUse() - heapBefore) / (1024.0 * 1024.0));
        processor.reset();
    }
    state.counters["create_ms"] = fastest;
    state.counters["memory_mb"] = largest;
}

/** A named state of the product, set up on its "Init". */
struct ProductSetting
{
    std::string name;
    std::function<void (ProductRig&)> apply;
};

/** Registers BM_Product/<product>/<setting> for each setting, BM_Instance/<product>, and BM_Automation/<product> on
    "Init". */
inline void registerProduct (const std::string& product, const MakeProcessor& make,
                             const std::vector<ProductSetting>& settings)
{
    for (const auto& setting : settings)
        benchmark::RegisterBenchmark (("BM_Product/" + product + "/" + setting.name).c_str(),
                                      [make, apply = setting.apply] (benchmark::State& state)
                                      {
                                          ProductRig rig (make);
                                          apply (rig);
                                          runProduct (state, rig);
                                      });
    benchmark::RegisterBenchmark (("BM_Instance/" + product).c_str(),
                                  [make] (benchmark::State& state) { runInstance (state, make); })
        ->Iterations (5)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark (("BM_Automation/" + product).c_str(),
                                  [make] (benchmark::State& state)
                                  {
                                      ProductRig rig (make);
                                      runAutomation (state, rig);
                                  })
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);
}

inline const ProductSetting onInit{"Init", [] (ProductRig&) {}};
} // namespace kestrune::bench
