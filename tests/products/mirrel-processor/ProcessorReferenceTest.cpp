#include "MirrelHarness.h"
#include "tests/support/ReferenceRender.h"

#include <string>

namespace
{
using namespace mirrel_test;
using namespace kestrune::test;

/** A transport playing at 120 BPM from the first beat, moved on by each block. */
struct RollingPlayHead final : juce::AudioPlayHead
{
    double beat = 0.0;
    std::int64_t sample = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (beat);
        info.setTimeInSamples (sample);
        info.setIsPlaying (true);
        return info;
    }
};

/** The whole processor on a setting, played along a rolling transport: the reference input with a tail long enough
    for the voices of the longest grains to fill the bank and be taken over. */
juce::AudioBuffer<float> renderProcessor (const Settings& settings)
{
    auto p = makeProcessor ({settings}, referenceSampleRate, referenceBlockSize);
    RollingPlayHead transport;
    p->setPlayHead (&transport);
    juce::MidiBuffer midi;
    auto rendered = renderInBlocks (referenceInput (referenceSampleRate, 2, 2.5), referenceBlockSize,
                                    [&] (float* left, float* right, int n, int)
                                    {
                                        float* channels[]{left, right};
                                        juce::AudioBuffer<float> block (channels, 2, n);
                                        p->processBlock (block, midi);
                                        transport.sample += n;
                                        transport.beat += n * 120.0 / (60.0 * referenceSampleRate);
                                    });
    p->setPlayHead (nullptr);
    return rendered;
}

using MirrelProcessorReferences = ProcessorTest;

// Init as it comes, and the heaviest playing state: the longest grains at the highest rate in three band layers,
// the bus ladder closed and resonant, feedback, drive, delay and reverb all working.
TEST_F (MirrelProcessorReferences, InitAndHeavyNullAgainstTheirRenders)
{
    const Settings heavy{{"size", 1.0f},    {"density", 1.0f}, {"shapefamily", 0.0f},
                         {"filter", 40.0f}, {"reso", 80.0f},   {"feedback", 50.0f},
                         {"drive", 80.0f},  {"delon", 1.0f},   {"revon", 1.0f}};
    struct ProcessorReference
    {
        const char* name;
        Settings settings;
    };
    const ProcessorReference references[]{{"init", {}}, {"heavy", heavy}};
    for (const auto& reference : references)
    {
        SCOPED_TRACE (reference.name);
        EXPECT_LE (
            nullDepthDb (renderProcessor (reference.settings), std::string ("mirrel-processor-") + reference.name),
            requiredNullDb);
    }
}
} // namespace
