#include "tests/products/ConcurrentSession.h"

#include "KestruneMirrelProcessor.h"
#include "editor/MirrelPageFeed.h"
#include "plugins/kestrune-mirrel/recorder/LoopExport.h"
#include "tests/support/Signals.h"
#include "tests/support/TestHome.h"

namespace
{
using qel::mirrel::FreezeState;
using qel::mirrel::KestruneMirrelProcessor;
using qel::mirrel::MirrelPageFeed;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128; // the session's

void set (KestruneMirrelProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void play (KestruneMirrelProcessor& p, const std::vector<float>& input)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + start, blockSize);
        p.processBlock (buffer, midi);
    }
}

bool carriesAFrozenLoop (const juce::MemoryBlock& chunk)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), static_cast<int> (chunk.getSize()));
    return xml != nullptr && xml->getChildByName ("FreezeLoop") != nullptr;
}

// Audio plays while the host automates, saves, restores and loads presets, and the page's feed ticks as it does
// while the editor shows: tempo, LFO phase, the grain field, the header tools and the LFO texts. The processor
// holds a frozen loop when the session starts, so the first of the states that the host restores carries it: the
// audio thread takes the restored loop over while the others go on. The automation switches freeze on and off, each
// time a capture of the grains, and the message thread restores the frozen state and saves it again, edits the
// LFO and exports the loop through the page's natives.
TEST (MirrelConcurrency, AudioPlaysWhileOtherThreadsAutomateSaveRestoreLoadPresetsAndFreeze)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const kestrune::test::TestHome home;
    KestruneMirrelProcessor processor (home.folder().getChildFile ("maker"));

    // A one-second loop frozen from a plucked phrase, before anything else runs.
    set (processor, "stretchlen", 3.0f); // "1/2" at 120 BPM
    processor.prepareToPlay (sampleRate, blockSize);
    play (processor, kestrune::test::pluckedPhrase (sampleRate, 2.0));
    set (processor, "freeze", 1.0f);
    play (processor, kestrune::test::noise (static_cast<int> (sampleRate * 2.5), 0.5f, 5));
    ASSERT_EQ (processor.grainEngine().freezeState(), FreezeState::looping);
    juce::MemoryBlock frozen;
    processor.getStateInformation (frozen);
    ASSERT_TRUE (carriesAFrozenLoop (frozen));
    const int generationBefore = processor.grainEngine().captureGeneration();

    // The editor's own loop export has nowhere to write, a file standing where its folder would be: it would show
    // every loop it wrote in the system's file browser. The feed here exports with hands of its own.
    const auto editorLoops = qel::mirrel::loopsFolder();
    ASSERT_TRUE (editorLoops.getParentDirectory().createDirectory());
    ASSERT_TRUE (editorLoops.replaceWithText ("not a folder"));

    MirrelPageFeed feed (processor, {[] (const juce::File&) { return true; }, [] (const juce::File&) {},
                                     home.folder().getChildFile ("Loops")});
    const auto natives = feed.addNatives (feed.addHeaderTools ({})).getNativeFunctions();
    const auto call = [&natives] (const char* name, const juce::var& argument)
    { natives.at (name) ({argument}, [] (juce::var) {}); };
    const juce::String shapes[] = {R"({"points":[{"x":0,"y":1},{"x":0.5,"y":-1}]})",
                                   R"({"points":[{"x":0,"y":0},{"x":0.25,"y":1},{"x":0.75,"y":-0.5}]})"};
    const juce::String routes[] = {R"([{"paramId":"size","amount":0.5}])", R"([{"paramId":"level","amount":-0.3}])",
                                   "[]"};

    int ticks = 0, statesWithALoop = 0, frozenRestores = 0;
    kestrune::test::ConcurrentSession::Settings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSize;
    settings.messageThreadWork = [&] (std::mt19937& random)
    {
        // In turn, so that each comes round however few ticks a slow build allows.
        switch (ticks++ % 8)
        {
        case 0:
        {
            // The frozen state restored and saved again at once, as a project saved right after a load: the loop
            // it carries is on its way to the audio thread meanwhile. Whether the saved state still carries it
            // depends on the automation (freeze off drops it), so it is counted, not judged.
            processor.setStateInformation (frozen.getData(), static_cast<int> (frozen.getSize()));
            ++frozenRestores;
            juce::MemoryBlock chunk;
            processor.getStateInformation (chunk);
            statesWithALoop += carriesAFrozenLoop (chunk) ? 1 : 0;
            break;
        }
        case 3:
            call ("lfoSetBreakpoints", shapes[random() % std::size (shapes)]);
            break;
        case 4:
            call ("lfoRoutingSet", routes[random() % std::size (routes)]);
            break;
        case 5:
            call ("loopExport", random() % 2 == 0 ? "drag" : "reveal");
            break;
        case 6:
            call ("tunerSetOpen", random() % 2 == 0);
            call ("eqSpectrumSetOpen", random() % 2 == 0);
            break;
        default:
            break;
        }
        feed.tick ([] (const juce::Identifier&, const juce::var&) {}, random() % 8 != 0);
    };
    kestrune::test::ConcurrentSession (processor, settings).run();

    // Every thread has stopped: what the audio thread wrote is safe to read.
    const int captures = processor.grainEngine().captureGeneration() - generationBefore;
    std::cout << "[ freeze   ] " << captures << " loops captured or taken over, " << frozenRestores
              << " frozen states restored from the message thread, " << statesWithALoop
              << " of them saved again with their loop\n";
    EXPECT_GT (frozenRestores, 0);
    EXPECT_GT (captures, 0) << "no loop was captured or taken over while the audio played";
}
} // namespace
