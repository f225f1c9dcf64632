#pragma once

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

#if defined(__linux__)
#include <sys/mount.h>
#endif

namespace kestrune::test
{
/** A folder on a tiny file system of its own, filled to the last byte by fill(), for checking that a write into a
    full disk reports its failure and leaves the earlier file as it was. Mounting needs Linux and the right to
    mount (tests run as root here, where permissions cannot make a folder read-only); elsewhere `mounted()` is
    false and the test skips. */
class FullFolder
{
public:
    FullFolder()
    {
        folder.createDirectory();
#if defined(__linux__)
        constexpr const char* tinySize = "size=128k";
        isMounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, tinySize) == 0;
#endif
    }

    ~FullFolder()
    {
#if defined(__linux__)
        if (isMounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
#endif
        folder.deleteRecursively();
    }

    FullFolder (const FullFolder&) = delete;
    FullFolder& operator= (const FullFolder&) = delete;

    [[nodiscard]] bool mounted() const noexcept
    {
        return isMounted;
    }
    [[nodiscard]] const juce::File& path() const noexcept
    {
        return folder;
    }

    /** Takes every free byte with a filler file; what is written afterwards cannot fit. */
    void fill() const
    {
        juce::FileOutputStream filler (folder.getChildFile ("filler"));
        const juce::MemoryBlock chunk (4096, true);
        while (filler.write (chunk.getData(), chunk.getSize()) && filler.getStatus().wasOk())
            filler.flush();
    }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kestrune-full-" + juce::Uuid().toString());
    bool isMounted = false;
};

/** A folder that can never be made: its parent is a regular file. */
[[nodiscard]] inline juce::File unreachableFolder (const juce::File& scratch)
{
    const auto blocker = scratch.getChildFile ("not-a-folder");
    blocker.replaceWithText ("a file where a folder should be");
    return blocker.getChildFile ("Kestrune");
}

/** One writer: the file it replaces below the folder it is handed, and a write that answers whether it reported
    success. */
struct FileWriter
{
    const char* name;
    juce::String relativeTarget;
    std::function<bool (const juce::File& folder)> write;
};

/** On a full disk each write fails, says so, and leaves the file it would have replaced byte for byte as it was,
    with no half-written file beside it. */
inline void expectWritesToAFullDiskFail (const std::vector<FileWriter>& writers)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    for (const auto& writer : writers)
    {
        const FullFolder full;
        if (! full.mounted())
            GTEST_SKIP() << "mounting a small file system needs root on Linux";
        const auto target = full.path().getChildFile (writer.relativeTarget);
        const juce::String earlier = R"([{"name": "the earlier file, which must survive", "targets": []}])";
        ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk()) << writer.name;
        ASSERT_TRUE (target.replaceWithText (earlier)) << writer.name;
        full.fill();

        EXPECT_FALSE (writer.write (full.path())) << writer.name;
        EXPECT_EQ (target.loadFileAsString(), earlier) << writer.name;
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*.part*"), 0)
            << writer.name;
    }
}

/** Where the folder cannot be made (its parent is a file; permissions would not stop root), every write fails. */
inline void expectWritesToAnUnreachableFolderFail (const std::vector<FileWriter>& writers)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const TestHome home;
    const auto folder = unreachableFolder (home.folder());
    for (const auto& writer : writers)
    {
        EXPECT_FALSE (writer.write (folder)) << writer.name;
        EXPECT_FALSE (folder.getChildFile (writer.relativeTarget).exists()) << writer.name;
    }
}
} // namespace kestrune::test
