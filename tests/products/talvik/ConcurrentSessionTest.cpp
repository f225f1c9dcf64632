#include "tests/products/ConcurrentSession.h"

#include "KestruneTalvikProcessor.h"
#include "editor/TalvikPageFeed.h"
#include "tests/support/TestHome.h"

namespace
{
// Audio plays while the host automates, saves, restores and loads presets, and the page's feed ticks as it does
// while the editor shows: the input meter, the readouts, the compressor's meter history and the header tools,
// whose captures the natives open and close.
TEST (TalvikConcurrency, AudioPlaysWhileOtherThreadsAutomateSaveRestoreAndLoadPresets)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const kestrune::test::TestHome home;
    qel::talvik::KestruneTalvikProcessor processor (home.folder().getChildFile ("maker"));

    qel::talvik::TalvikPageFeed feed (processor);
    const auto natives = feed.addNatives (feed.addHeaderTools ({})).getNativeFunctions();
    const auto call = [&natives] (const char* name, bool open) { natives.at (name) ({open}, [] (juce::var) {}); };

    kestrune::test::ConcurrentSession::Settings settings;
    settings.messageThreadWork = [&] (std::mt19937& random)
    {
        if (random() % 16 == 0)
        {
            call ("tunerSetOpen", random() % 2 == 0);
            call ("eqSpectrumSetOpen", random() % 2 == 0);
        }
        feed.tick ([] (const juce::Identifier&, const juce::var&) {}, true);
    };
    kestrune::test::ConcurrentSession (processor, settings).run();
}
} // namespace
