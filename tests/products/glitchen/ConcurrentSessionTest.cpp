#include "tests/products/ConcurrentSession.h"

#include "plugins/kestrune-glitchen/KestruneGlitchenProcessor.h"
#include "shared/services/editor/CompressorMeterEvent.h"

namespace
{
// Audio plays while the host automates, saves, restores and loads presets, and the editor reads the compressor's
// meter history as its tick does while showing.
TEST (GlitchenConcurrency, AudioPlaysWhileOtherThreadsAutomateSaveRestoreAndLoadPresets)
{
    std::uint32_t meterReadIndex = 0;
    kestrune::test::playConcurrentSession<KestruneGlitchenProcessor> (
        [&meterReadIndex] (KestruneGlitchenProcessor& processor, kestrune::test::ConcurrentSession::Settings& settings)
        {
            settings.messageThreadWork = [&meterReadIndex, &processor] (std::mt19937&)
            {
                const auto event = qel::plugin::webface::buildCompMeterEvent (
                    meterReadIndex, processor.getModule().getCompressor(), true, -20.0f);
                EXPECT_FALSE (event.isVoid());
            };
        });
}
} // namespace
