#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using qel::mirrel::GrainEngine;
using namespace kestrune::test;

/** The bus and voice settings of one reference, and what the filter and windows change to part-way through. */
struct GrainSetting
{
    float sizeMs = 120.0f, rate = 12.0f, feedback = 0.0f;
    int shapeFamily = 1; // Init's Gaussian
    float filter = 1.0f, resonance = 0.0f;
    bool withSend = false; // the send bus runs only when the host asks for it
    float laterFilter = filter, laterResonance = resonance;
    int laterShapeFamily = shapeFamily;
};

/** The grain engine alone (it is seeded, so each render is the same), free-running. The render holds the left bus
    and, where the send runs, the send in place of the right bus; otherwise the right bus. */
juce::AudioBuffer<float> renderGrains (const GrainSetting& s)
{
    GrainEngine engine;
    engine.sizeMs = s.sizeMs;
    engine.rate = s.rate;
    engine.feedback = s.feedback;
    engine.shapeFamily = s.shapeFamily;
    engine.width = 0.5f;
    engine.prepare (referenceSampleRate);
    engine.setFilter (s.filter);
    engine.setResonance (s.resonance);
    engine.updateShape();

    auto input = referenceInput (referenceSampleRate);
    std::vector<float> right (static_cast<size_t> (input.getNumSamples()));
    const qel::mirrel::GrainTransport freeRunning;
    return renderInBlocks (std::move (input), referenceBlockSize,
                           [&] (float* left, float* rightOrSend, int n, int offset)
                           {
                               if (holdsReferenceChange (offset, n))
                               {
                                   engine.setFilter (s.laterFilter);
                                   engine.setResonance (s.laterResonance);
                                   engine.shapeFamily = s.laterShapeFamily;
                                   engine.updateShape();
                               }
                               float* r = right.data() + offset;
                               std::copy_n (rightOrSend, n, r);
                               engine.process (left, r, s.withSend ? rightOrSend : nullptr, n, freeRunning);
                               if (! s.withSend)
                                   std::copy_n (r, n, rightOrSend);
                           });
}

// Init's grains (Gaussian windows, the ladder open and bypassed, neither send nor feedback running); a resonant
// ladder that glides with send and feedback while the windows change from the decay to the spike; and every voice
// busy under a closed, strongly resonant ladder with feedback.
TEST (GrainReferences, RendersNullAgainstTheirReferences)
{
    struct GrainReference
    {
        const char* name;
        GrainSetting setting;
    };
    const GrainReference references[]{
        {"init", {}},
        {"resonant-gliding",
         {.sizeMs = 200.0f,
          .rate = 30.0f,
          .feedback = 0.3f,
          .shapeFamily = 0,
          .filter = 0.55f,
          .resonance = 0.35f,
          .withSend = true,
          .laterFilter = 0.3f,
          .laterResonance = 0.5f,
          .laterShapeFamily = 3}},
        {"full-resonant-feedback",
         {.sizeMs = 1000.0f, .rate = 200.0f, .feedback = 0.5f, .filter = 0.4f, .resonance = 0.8f, .withSend = true}},
    };
    for (const auto& reference : references)
    {
        SCOPED_TRACE (reference.name);
        EXPECT_LE (nullDepthDb (renderGrains (reference.setting), std::string ("mirrel-grains-") + reference.name),
                   requiredNullDb);
    }
}
} // namespace
