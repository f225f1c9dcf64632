/*
 * Runs three writers of the shared services, for a whole file, a user preset and the update state,
 * through the common checks for a full disk and for a folder that cannot be made. Each writer gets
 * the maker's folder, tries one write and returns whether it counts as done, so false is the
 * outcome both tests want.
 */
#include "tests/support/FullFolder.h"

#include "shared/services/state/ApplicationFiles.h"
#include "shared/services/updates/UpdateChecker.h"
#include "tests/services/presets/PresetRig.h"

namespace
{
using namespace qel::plugin;

// The writers of the shared services, each handed the maker's folder.
std::vector<kestrune::test::FileWriter> writers()
{
    // Each entry has a label, the file's path below the maker's folder and the write itself. The
    // path must name the file that the function really writes.
    return {
        {"whole-file write", "Shared.json",
         [] (const juce::File& maker) { return writeWholeFile (maker.getChildFile ("Shared.json"), "{}").wasOk(); }},
        {"user preset", "Test Product/Presets/Mine.xml",
         [] (const juce::File& maker)
         {
             presettest::Processor processor;
             PresetStore store (processor.state, "Test Product", {}, maker);
             const auto saved = store.saveUser ("Mine");
             // A failure says where it could not write, and the preset does not become the selection.
             return saved.wasOk() || saved.getErrorMessage().isEmpty() || store.currentPresetName() == "Mine";
         }},
        {"update state", "updates.json",
         [] (const juce::File& maker)
         {
             UpdateChecker checker ({maker, "http://127.0.0.1:9", [] { return juce::Time (1767000000000); }});
             checker.state().automatic = false;
             return checker.save().wasOk();
         }},
    };
}

TEST (WritesToAFullFolder, FailAndLeaveTheEarlierFileAsItWas)
{
    kestrune::test::expectWritesToAFullDiskFail (writers());
}

TEST (WritesToAFolderThatCannotBeMade, Fail)
{
    kestrune::test::expectWritesToAnUnreachableFolderFail (writers());
}
} // namespace
