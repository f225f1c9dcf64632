/*
 * Stresses the modulation engines, alone and inside the whole unit, with strong settings and
 * checks that their output stays usable. Each is wrapped as a subject with the same two calls,
 * prepare and process, so both tests can loop over them without knowing the engine's type. The
 * first test varies sample rate, channel count and block size on noise; the second puts one NaN or
 * infinity into a tone and looks at what follows. Audio is processed in place, so the input
 * buffers hold the output when the checks run.
 */
#include "shared/engines/modulation/ModulationModule.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace qel::fx;
using namespace kestrune::test;

namespace
{
// The largest block the unit is told to expect; the first test also sends it 1500 samples at once,
// well past this.
constexpr int preparedBlock = 512;
// Eight times the input peak, or about 18 dB above it.
constexpr float outputBound = 4.0f; // ±0.5 noise in: no engine may come near this

/** One engine (or the whole unit) under test: prepared at a rate, then fed blocks in place. */
struct Subject
{
    std::string name;
    // Also applies the settings, so it has to run before process.
    std::function<void (double sampleRate)> prepare;
    std::function<void (float* left, float* right, int numSamples)> process; // right null for mono
};

// The callbacks capture shared pointers by value, which keeps the engines alive after this
// function returns. All the subjects of the whole unit share one module, so a subject must be
// prepared again before use once another has run.
std::vector<Subject> subjects()
{
    auto tape = std::make_shared<TapeEngine>();
    auto tremolo = std::make_shared<TremoloEngine>();
    auto chorus = std::make_shared<ChorusEngine>();
    auto phaser = std::make_shared<PhaserEngine>();
    auto module = std::make_shared<ModulationModule>();
    auto scratch = std::make_shared<std::array<std::vector<float>, 2>>();

    std::vector<Subject> list;
    list.push_back ({"Tape",
                     [=] (double fs)
                     {
                         tape->saturation = 1.0f;
                         tape->wear = 1.0f;
                         tape->noise = 1.0f;
                         tape->flutter = 1.0f;
                         tape->stereo = 1.0f;
                         tape->prepare (fs);
                     },
                     [=] (float* l, float* r, int n) { tape->process (l, r, n); }});
    list.push_back ({"Tremolo",
                     [=] (double fs)
                     {
                         tremolo->amount = 1.0f;
                         tremolo->shape = 0.7f;
                         tremolo->tube = 1.0f;
                         tremolo->period = 0.05f;
                         tremolo->attack = 0.5f;
                         tremolo->prepare (fs);
                     },
                     [=] (float* l, float* r, int n) { tremolo->process (l, r, n, TremoloSyncInfo{}); }});
    // The two-in, two-out engines write into scratch, which is copied back; a mono input feeds both their inputs.
    auto twoInTwoOut = [=] (auto& engine, float* l, float* r, int n)
    {
        // Bound by reference: a plain auto would copy both vectors, allocating inside the guarded
        // call and leaving scratch itself unwritten.
        auto& [outLeft, outRight] = *scratch;
        engine.process (l, r != nullptr ? r : l, outLeft.data(), outRight.data(), n);
        std::copy_n (outLeft.data(), n, l);
        // In mono the engine still writes a right output, which is dropped here because there is
        // no channel to take it.
        if (r != nullptr)
            std::copy_n (outRight.data(), n, r);
    };
    list.push_back ({"Chorus",
                     [=] (double fs)
                     {
                         chorus->rate = 8.0f;
                         chorus->depth = 5.0f;
                         chorus->phase = 0.33f;
                         chorus->prepare (fs);
                         // Sized here, outside the allocation guard, and large enough for the
                         // longest block the tests send (1500 samples). The chorus and the phaser
                         // share this storage, which works because they run one after the other.
                         for (auto& s : *scratch)
                             s.assign (4096, 0.0f);
                     },
                     [=] (float* l, float* r, int n) { twoInTwoOut (*chorus, l, r, n); }});
    list.push_back ({"Phaser",
                     [=] (double fs)
                     {
                         phaser->rate = 8.0f;
                         phaser->depth = 1.0f;
                         phaser->prepare (fs);
                         for (auto& s : *scratch)
                             s.assign (4096, 0.0f);
                     },
                     [=] (float* l, float* r, int n) { twoInTwoOut (*phaser, l, r, n); }});
    for (int engine = 0; engine < ModulationModule::engineCount; ++engine)
        list.push_back ({"ModulationModule with engine " + std::to_string (engine),
                         [=] (double fs)
                         {
                             module->mix = 0.8f;
                             module->tone = 0.5f;
                             module->tape().saturation = 1.0f;
                             module->tape().noise = 1.0f;
                             module->tremolo().amount = 1.0f;
                             module->tremolo().tube = 1.0f;
                             module->filter().q = 10.0f;
                             module->filter().range = 1.0f;
                             module->pitch().low = -12.0f;
                             module->pitch().high = 12.0f;
                             // This period counts samples, so it scales with the rate to stay at
                             // half a second: 4000 samples at 8 kHz, 96000 at 192 kHz.
                             module->pitch().period = 0.5 * fs;
                             module->setEngine (engine);
                             module->prepare (fs, preparedBlock);
                         },
                         [=] (float* l, float* r, int n)
                         {
                             float* channels[] = {l, r};
                             // The buffer refers to the caller's memory instead of copying it, so
                             // the module's output lands in place. With one channel the null
                             // second pointer is not used.
                             juce::AudioBuffer<float> buffer (channels, r != nullptr ? 2 : 1, n);
                             module->process (buffer, buffer.getNumChannels(), n);
                         }});
    return list;
}
} // namespace

TEST (ModulationFamily, StaysFiniteBoundedAndAllocationFreeAtEveryRateChannelCountAndBlockSize)
{
    for (auto& subject : subjects())
        for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
            for (int channels : {1, 2})
                for (int block : {1, 37, preparedBlock, 1500})
                {
                    // The same engine goes through all 32 combinations, so each run after the
                    // first also tests preparing again after use at another rate or block size.
                    subject.prepare (fs);
                    // At 8 kHz this is 1200 samples, so a block size of 1500 gives a single block
                    // of 1200. At 192 kHz it is 28800: 19 full blocks and a last one of 300.
                    const int n = int (0.15 * fs);
                    auto left = noise (n, 0.5f, 31), right = noise (n, 0.5f, 32);
                    for (int offset = 0; offset < n; offset += block)
                    {
                        const int m = std::min (block, n - offset);
                        // The guard covers process alone; prepare is free to allocate.
                        EXPECT_NO_ALLOCATION (
                            subject.process (left.data() + offset, channels == 2 ? right.data() + offset : nullptr, m));
                    }
                    const auto where = ::testing::Message() << subject.name << " at " << fs << " Hz, " << channels
                                                            << " channel(s), blocks of " << block;
                    // A failure here ends the test, since a peak taken over NaN or infinite
                    // samples would say nothing about the bound.
                    ASSERT_TRUE (allFinite (left)) << where;
                    EXPECT_LE (peak (left), outputBound) << where;
                    // In mono the right buffer was never handed to the engine and still holds the
                    // raw noise.
                    if (channels == 2)
                    {
                        ASSERT_TRUE (allFinite (right)) << where;
                        EXPECT_LE (peak (right), outputBound) << where;
                    }
                }
}

TEST (ModulationFamily, ANonFiniteInputSampleLeavesNothingSilentOrStuck)
{
    constexpr double fs = 48000;
    for (auto& subject : subjects())
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            subject.prepare (fs);
            const int n = int (0.5 * fs);
            auto left = sine (220, fs, n, 0.4f), right = sine (330, fs, n, 0.4f);
            // Sample 1000 falls inside the second block (512 to 1023), so the engine already has
            // signal in its state when the bad value arrives.
            left[1000] = bad;
            right[1000] = bad;
            for (int offset = 0; offset < n; offset += preparedBlock)
                subject.process (left.data() + offset, right.data() + offset, std::min (preparedBlock, n - offset));

            // The second half starts at sample 12000, which leaves the engine 11000 samples, about
            // 0.23 s, to recover before its level is measured.
            const std::span<const float> after (left.data() + n / 2, size_t (n / 2));
            // The whole buffer is checked, including sample 1000 itself: the bad value must not
            // reach the output even once.
            EXPECT_TRUE (allFinite (left)) << subject.name << ", " << bad;
            EXPECT_TRUE (allFinite (right)) << subject.name << ", " << bad;
            // Finite output could still be silence, so the left side must also carry a level; the
            // input tone has an RMS of about 0.28.
            EXPECT_GT (rms (after), 0.01) << subject.name << ", " << bad;
        }
}
