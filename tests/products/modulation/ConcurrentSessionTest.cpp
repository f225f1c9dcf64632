#include "tests/products/ConcurrentSession.h"

#include "plugins/kestrune-modulation/KestruneModulationProcessor.h"

namespace
{
// Audio plays while the host automates, saves, restores and loads presets, and the editor's tick reads the
// modulation readouts.
TEST (ModulationConcurrency, AudioPlaysWhileOtherThreadsAutomateSaveRestoreAndLoadPresets)
{
    kestrune::test::playConcurrentSession<KestruneModulationProcessor>();
}
} // namespace
