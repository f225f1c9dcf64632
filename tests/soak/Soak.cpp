// kestrune-soak: plays one effect for a long stretch of audio as a restless session would: random automation,
// preset changes, transport jumps, bypass, new sample rates and block sizes, and non-finite input. Fails when an
// output sample is not finite, when the effect stays silent on its "Init" preset with noise coming in, when a
// block allocates, or when the heap keeps growing. The effect is whatever createPluginFilter makes: one program is
// linked per product.
//
//     soak_<product> [--seconds N] [--seed S] [--trace] --presets FOLDER
//
// --trace prints each event as it happens, to find what led to a failure.

#include "tests/support/AllocationGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <random>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace kestrune::soak
{
namespace
{
    constexpr double sampleRates[] = {22050, 44100, 48000, 88200, 96000, 192000};
    constexpr int blockSizes[] = {32, 64, 128, 256, 441, 512, 1024, 2048};
    constexpr double silenceFloorDb = -60;      // what "Init" on ±0.5 noise must at least give
    constexpr double healthCheckSeconds = 1.0;  // of noise on "Init", judged on its second half
    constexpr double heapGrowthLimit = 1 << 20; // bytes, from the first half's largest heap to the end
    constexpr double shortestHeapVerdictSeconds = 600;

    struct Settings
    {
        double seconds = 60;
        std::uint32_t seed = 1;
        juce::File presets;
        bool trace = false;
    };

    /** A transport that plays on, and jumps, stops and changes tempo when told. */
    class RestlessTransport final : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature{4, 4});
            info.setIsPlaying (playing);
            info.setTimeInSamples (samples);
            info.setTimeInSeconds (double (samples) / rate);
            info.setPpqPosition (double (samples) / rate * bpm / 60.0);
            return info;
        }

        void advance (int numSamples) noexcept
        {
            if (playing)
                samples += numSamples;
        }

        void jump (std::mt19937& random)
        {
            samples = std::uniform_int_distribution<std::int64_t> (0, std::int64_t (600 * rate)) (random);
            playing = std::bernoulli_distribution (0.8) (random);
            bpm = std::uniform_real_distribution<double> (40.0, 240.0) (random);
        }

        double rate = 48000;

    private:
        std::int64_t samples = 0;
        double bpm = 120;
        bool playing = true;
    };

    std::vector<juce::File> presetFiles (const juce::File& folder)
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
        std::sort (files.begin(), files.end());
        return {files.begin(), files.end()};
    }

    bool loadPreset (juce::AudioProcessor& processor, const juce::File& file)
    {
        const auto xml = juce::XmlDocument::parse (file);
        if (xml == nullptr)
            return false;
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        processor.setStateInformation (chunk.getData(), int (chunk.getSize()));
        return true;
    }

    /** Large blocks, which the C library maps on their own, included. */
    std::size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    class Soak
    {
    public:
        explicit Soak (const Settings& s)
            : settings (s)
            , random (s.seed)
            , presets (presetFiles (s.presets))
            , init (s.presets.getChildFile ("Init.xml"))
        {
            processor->setPlayHead (&transport);
            prepare (48000, 512);
        }

        int run()
        {
            if (presets.empty() || ! init.existsAsFile())
                return fail ("no presets or no Init.xml in " + settings.presets.getFullPathName());

            // The largest rate and block size first, so that what is sized for them is there before the heap is
            // first measured: a heap that grows after that grows for good.
            prepare (sampleRates[std::size (sampleRates) - 1], blockSizes[std::size (blockSizes) - 1]);
            while (audioSeconds < 0.5)
                playBlock (false, false);

            double nextPreset = 0, nextJump = 0, nextRate = 20, nextHealthCheck = 0, nextSegment = 0;
            bool bypassed = false;
            std::optional<std::size_t> heapMark;
            std::size_t heapAtEnd = 0;
            while (audioSeconds < settings.seconds && failures == 0)
            {
                if (audioSeconds >= nextHealthCheck)
                {
                    healthCheck();
                    heapAtEnd = heapInUse();
                    trace ("heap in use: " + juce::String (double (heapAtEnd) / (1 << 20), 2) + " MB");
                    // What the first half needed at its most is the mark: a heap that keeps growing passes it.
                    if (audioSeconds < settings.seconds / 2)
                        heapMark = std::max (heapMark.value_or (0), heapAtEnd);
                    nextHealthCheck = audioSeconds + uniform (10, 20);
                }
                if (audioSeconds >= nextRate)
                {
                    prepare (pick (sampleRates), pick (blockSizes));
                    nextRate = audioSeconds + uniform (15, 40);
                }
                if (audioSeconds >= nextPreset)
                {
                    const auto& file = presets[std::uniform_int_distribution<size_t> (0, presets.size() - 1) (random)];
                    if (! loadPreset (*processor, file))
                        return fail ("unreadable preset " + file.getFileName());
                    current = file.getFileNameWithoutExtension();
                    trace ("preset " + current);
                    nextPreset = audioSeconds + uniform (2, 8);
                }
                if (audioSeconds >= nextJump)
                {
                    transport.jump (random);
                    trace ("transport jumped");
                    nextJump = audioSeconds + uniform (1, 6);
                }
                if (audioSeconds >= nextSegment)
                {
                    bypassed = std::bernoulli_distribution (0.1) (random);
                    quiet = std::bernoulli_distribution (0.2) (random);
                    nextSegment = audioSeconds + uniform (0.5, 3);
                    trace (juce::String (bypassed ? "bypassed" : "processing") +
                           (quiet ? ", silence in" : ", noise in"));
                }
                automate();
                playBlock (bypassed, std::bernoulli_distribution (0.02) (random));
            }
            healthCheck();
            heapAtEnd = heapInUse();

            const auto heapGrowth = heapMark ? double (heapAtEnd) - double (*heapMark) : 0.0;
            // A short run may meet a rate or a frozen loop for the first time late, and hold more for good: only a
            // long one judges the heap.
            if (settings.seconds >= shortestHeapVerdictSeconds && heapGrowth > heapGrowthLimit)
                fail ("the heap grew by " + juce::String (heapGrowth / (1 << 20), 1) + " MB");
            std::cout << processor->getName() << ": " << juce::String (audioSeconds, 1) << " s of audio, " << blocks
                      << " blocks, " << allocatingBlocks << " allocating, heap " << (heapGrowth >= 0 ? "+" : "")
                      << juce::String (heapGrowth / 1024.0, 1) << " KB, " << (failures == 0 ? "passed" : "FAILED")
                      << '\n';
            return failures == 0 ? 0 : 1;
        }

    private:
        double uniform (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); }

        template <typename T, size_t n>
        T pick (const T (&values)[n])
        {
            return values[std::uniform_int_distribution<size_t> (0, n - 1) (random)];
        }

        void prepare (double rate, int block)
        {
            processor->releaseResources();
            processor->setPlayConfigDetails (2, 2, rate, block);
            processor->prepareToPlay (rate, block);
            trace ("prepared at " + juce::String (rate) + " Hz, blocks of " + juce::String (block));
            transport.rate = rate;
            sampleRate = rate;
            blockSize = block;
            buffer.setSize (2, block);
        }

        /** A few parameters moved each block, as automation lanes do, now and then to an extreme. */
        void automate()
        {
            const auto& parameters = processor->getParameters();
            if (parameters.isEmpty() || ! std::bernoulli_distribution (0.3) (random))
                return;
            const int moves = std::uniform_int_distribution<int> (1, 4) (random);
            for (int i = 0; i < moves; ++i)
            {
                auto* p = parameters[std::uniform_int_distribution<int> (0, parameters.size() - 1) (random)];
                const double r = uniform (0, 1);
                const auto value = float (r < 0.1 ? 0.0 : r > 0.9 ? 1.0 : uniform (0, 1));
                p->setValueNotifyingHost (value);
                trace ("automated " + p->getName (64) + " to " + juce::String (value, 3));
            }
        }

        void fillInput (int n, bool poisoned)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto* x = buffer.getWritePointer (c);
                for (int i = 0; i < n; ++i)
                    x[i] = quiet ? 0.0f : float (uniform (-0.5, 0.5));
            }
            if (poisoned)
            {
                const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), 1.0e30f};
                for (int k = 0; k < 3; ++k)
                    buffer.setSample (std::uniform_int_distribution<int> (0, 1) (random),
                                      std::uniform_int_distribution<int> (0, n - 1) (random),
                                      bad[std::uniform_int_distribution<int> (0, 3) (random)]);
                trace ("non-finite samples in");
            }
        }

        /** One block of the host's size or less; returns its output's RMS. */
        double playBlock (bool bypassed, bool poisoned)
        {
            const int n = std::uniform_int_distribution<int> (1, 4) (random) == 1
                              ? std::uniform_int_distribution<int> (1, blockSize) (random)
                              : blockSize;
            buffer.setSize (2, n, false, false, true);
            fillInput (n, poisoned);
            {
                test::AllocationGuard guard;
                if (bypassed)
                    processor->processBlockBypassed (buffer, midi);
                else
                    processor->processBlock (buffer, midi);
                if (guard.allocations() > 0)
                {
                    ++allocatingBlocks;
                    fail ("a block allocated (" + current + ")");
                }
            }
            midi.clear();
            transport.advance (n);
            ++blocks;
            audioSeconds += n / sampleRate;

            double sum = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const float y = buffer.getSample (c, i);
                    if (! std::isfinite (y))
                    {
                        fail ("a non-finite output sample (" + current + (bypassed ? ", bypassed" : "") +
                              (poisoned ? ", non-finite input" : "") + ")");
                        return 0;
                    }
                    sum += double (y) * y;
                }
            return std::sqrt (sum / (2.0 * n));
        }

        /** On "Init", noise must come out: an effect stuck silent by what came before fails here. It runs prepared
            for 48 kHz in blocks of 512, so that the heap can be compared from one check to the next. */
        void healthCheck()
        {
            prepare (48000, 512);
            loadPreset (*processor, init);
            current = "Init";
            quiet = false;
            double sum = 0, counted = 0;
            for (double t = 0; t < healthCheckSeconds && failures == 0;)
            {
                const auto level = playBlock (false, false);
                const auto n = buffer.getNumSamples();
                t += n / sampleRate;
                if (t > healthCheckSeconds / 2)
                {
                    sum += level * level * n;
                    counted += n;
                }
            }
            const auto db = counted > 0 ? 10.0 * std::log10 (sum / counted + 1e-30) : -300.0;
            if (db < silenceFloorDb)
                fail ("silent on Init with noise coming in: " + juce::String (db, 1) + " dBFS");
        }

        void trace (const juce::String& what) const
        {
            if (settings.trace)
                std::cerr << juce::String (audioSeconds, 3) << " s: " << what << '\n';
        }

        int fail (const juce::String& what)
        {
            if (failures++ < 5)
                std::cerr << "soak: " << what << " after " << juce::String (audioSeconds, 2) << " s of audio at "
                          << sampleRate << " Hz, blocks of " << blockSize << '\n';
            return 1;
        }

        const Settings settings;
        std::mt19937 random;
        const std::vector<juce::File> presets;
        const juce::File init;
        std::unique_ptr<juce::AudioProcessor> processor{createPluginFilter()};
        RestlessTransport transport;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        juce::String current = "Init";
        double sampleRate = 48000, audioSeconds = 0;
        int blockSize = 512;
        bool quiet = false;
        long blocks = 0, allocatingBlocks = 0;
        int failures = 0;
    };

    std::optional<Settings> parse (int argc, char* argv[])
    {
        Settings s;
        for (int i = 1; i < argc; ++i)
        {
            const juce::String a (argv[i]);
            const bool hasValue = i + 1 < argc;
            if (a == "--seconds" && hasValue)
                s.seconds = juce::String (argv[++i]).getDoubleValue();
            else if (a == "--seed" && hasValue)
                s.seed = std::uint32_t (juce::String (argv[++i]).getLargeIntValue());
            else if (a == "--trace")
                s.trace = true;
            else if (a == "--presets" && hasValue)
                s.presets = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
            else
                return std::nullopt;
        }
        if (! (s.seconds > 0) || s.presets == juce::File())
            return std::nullopt;
        return s;
    }
} // namespace
} // namespace kestrune::soak

int main (int argc, char* argv[])
{
    const auto settings = kestrune::soak::parse (argc, argv);
    if (! settings)
    {
        std::cerr << "usage: " << argv[0] << " [--seconds N] [--seed S] [--trace] --presets FOLDER\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    return kestrune::soak::Soak (*settings).run();
}
