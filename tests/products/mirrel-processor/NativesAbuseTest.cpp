#include "tests/products/NativesAbuse.h"

#include "KestruneMirrelProcessor.h"
#include "editor/MirrelPageFeed.h"
#include "tests/support/Signals.h"

#include <set>

namespace
{
using qel::mirrel::KestruneMirrelProcessor;
using qel::mirrel::MirrelPageFeed;

// Every native that Mirrel's editor registers, called as a broken page might call it; but those that reach out of
// the test (the web browser, the update check on the network, the factory presets' source folder), whose answers
// come back after the test is over.
TEST (MirrelNatives, EveryNativeAnswersMissingMistypedAndHugeArguments)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const kestrune::test::TestHome home;
    KestruneMirrelProcessor processor (home.folder().getChildFile ("maker"));
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* web = dynamic_cast<qel::plugin::webface::WebEditor*> (editor.get());
    ASSERT_NE (web, nullptr) << "the editor is no web editor";

    static const std::set<juce::String> outside{"serviceOpen",     "updateCheck",         "updateSetAutomatic",
                                                "updateAnnounced", "presetUpdateFactory", "presetDeleteFactory"};
    juce::WebBrowserComponent::Options inside;
    const auto options = web->buildOptions();
    for (const auto& [name, native] : options.getNativeFunctions())
        if (! outside.contains (name.toString()))
            inside = std::move (inside).withNativeFunction (name, native);
    kestrune::test::expectEveryNativeAnswers (inside);
}

// The same for the page's own natives while a whole loop is marked, so that the loop export writes its file
// whatever it is handed, and the LFO's setters read the texts they are given.
TEST (MirrelNatives, TheLoopAndLfoNativesAnswerAbuseWithALoopToExport)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const kestrune::test::TestHome home;
    KestruneMirrelProcessor processor (home.folder().getChildFile ("maker"));
    constexpr double fs = 48000.0;
    constexpr int loopLength = 24000;
    auto& recorder = processor.loopRecorder();
    recorder.prepare (fs, qel::mirrel::LoopRecorder::recordSeconds);
    const auto input = kestrune::test::noise (static_cast<int> (fs), 0.5f, 3);
    recorder.record (input.data(), input.data(), static_cast<int> (input.size()));
    recorder.setLoopMark (static_cast<std::int64_t> (recorder.writeCount()) - loopLength, loopLength);

    const auto folder = home.folder().getChildFile ("Loops");
    int handed = 0;
    MirrelPageFeed feed (processor, {[&handed] (const juce::File&) { return ++handed > 0; },
                                     [&handed] (const juce::File&) { ++handed; }, folder});
    const auto lfoBefore = processor.getLfoBreakpointsJson();
    kestrune::test::expectEveryNativeAnswers (feed.addNatives ({}));

    // Each abusive call of the export wrote a loop and handed it on; no abusive text became the LFO's shape.
    const auto calls = static_cast<int> (kestrune::test::abusiveCalls().size());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), calls);
    EXPECT_EQ (handed, calls);
    EXPECT_EQ (processor.getLfoBreakpointsJson(), lfoBefore);
}
} // namespace
