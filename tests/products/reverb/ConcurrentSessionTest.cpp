#include "tests/products/ConcurrentSession.h"

#include "plugins/kestrune-reverb/KestruneReverbProcessor.h"

namespace
{
// Audio plays while the host automates, saves, restores and loads presets, and the editor answers its natives.
TEST (ReverbConcurrency, AudioPlaysWhileOtherThreadsAutomateSaveRestoreAndLoadPresets)
{
    kestrune::test::playConcurrentSession<KestruneReverbProcessor>();
}
} // namespace
