#include "KestruneTalvikProcessor.h"
#include "tests/support/ReferenceRender.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The whole processor against renders kept from before its work on speed: with the layout's defaults (every unit on,
// with every engine of the Glitchen and modulation units running), on the "Init" preset (the delay and the reverb on,
// the EQ, the meters and the dry alignment running all the same), with Drive, Tape, a worn delay and Shimmer, and with
// those while the processor is switched off part-way, so that it fades to the aligned dry signal.
namespace
{
using namespace kestrune::test;
using qel::talvik::KestruneTalvikProcessor;

void loadInit (KestruneTalvikProcessor& processor)
{
    EXPECT_TRUE (processor.presetStore().load (qel::plugin::PresetKind::factory, "Init"));
}

void set (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
        {
            const float normalised = ranged->convertTo0to1 (plainValue);
            ranged->setValue (normalised);
            ranged->sendValueChangedMessageToListeners (normalised);
            return;
        }
    ADD_FAILURE() << "no parameter " << id;
}

// The Glitchen unit on Drive, the modulation unit on Tape, the delay worn, the reverb on Shimmer.
void everythingOn (juce::AudioProcessor& processor)
{
    constexpr float driveEngine = 3.0f, tapeEngine = 0.0f, shimmerEngine = 1.0f;
    set (processor, "gln.on", 1.0f);
    set (processor, "gln.engine", driveEngine);
    set (processor, "mod.on", 1.0f);
    set (processor, "mod.engine", tapeEngine);
    set (processor, "dly.on", 1.0f);
    set (processor, "dly.tape", 60.0f);
    set (processor, "rev.on", 1.0f);
    set (processor, "rev.engine", shimmerEngine);
}

struct Setting
{
    std::string name;
    std::function<void (KestruneTalvikProcessor&)> setUp;
    std::function<void (juce::AudioProcessor&)> atChange = [] (juce::AudioProcessor&) {};
};

juce::AudioBuffer<float> render (const Setting& setting)
{
    const TestHome home;
    KestruneTalvikProcessor processor (home.folder().getChildFile ("maker"));
    setting.setUp (processor);
    processor.prepareToPlay (referenceSampleRate, referenceBlockSize);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, referenceBlockSize);
    return renderInBlocks (referenceInput (referenceSampleRate), referenceBlockSize,
                           [&] (float* left, float* right, int n, int offset)
                           {
                               if (holdsReferenceChange (offset, n))
                                   setting.atChange (processor);
                               block.setSize (2, n, false, false, true);
                               block.copyFrom (0, 0, left, n);
                               block.copyFrom (1, 0, right, n);
                               processor.processBlock (block, midi);
                               std::copy_n (block.getReadPointer (0), n, left);
                               std::copy_n (block.getReadPointer (1), n, right);
                           });
}

TEST (TalvikReferences, RendersNullAgainstTheirReferences)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const Setting settings[]{
        {"talvik-defaults", [] (KestruneTalvikProcessor&) {}},
        {"talvik-init", loadInit},
        {"talvik-everything-on", everythingOn},
        {"talvik-everything-on-switched-off", everythingOn,
         [] (juce::AudioProcessor& processor) { set (processor, "on", 0.0f); }},
    };
    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.name);
        const double depth = nullDepthDb (render (setting), setting.name);
        RecordProperty (setting.name, std::to_string (depth));
        EXPECT_LE (depth, requiredNullDb);
    }
}
} // namespace
