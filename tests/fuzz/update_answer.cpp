// The update checker's two readers: the site's answer (through parseLatestVersions, as a check's response is
// read) and the family's "updates.json", which every process reads and writes.

#include "FuzzTarget.h"
#include "shared/services/state/SafeParsing.h"
#include "shared/services/updates/UpdateChecker.h"

namespace
{
qel::plugin::UpdateChecker& checker()
{
    static qel::plugin::UpdateChecker instance (
        {kestrune::fuzz::scratchHome().getChildFile ("maker"), "http://127.0.0.1:9", [] { return juce::Time(); }});
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    kestrune::fuzz::startFramework();
    const auto text = kestrune::fuzz::textOf (data, size);
    juce::ignoreUnused (qel::plugin::parseLatestVersions (qel::plugin::parseJsonSafely (text)));

    auto& updates = checker();
    updates.stateFile().getParentDirectory().createDirectory();
    updates.stateFile().replaceWithData (data, size);
    updates.load();
    updates.refreshAnnounced();
    juce::ignoreUnused (updates.toJson());
    return 0;
}

void kestrune::fuzz::writeSeeds (const juce::File&) {}
