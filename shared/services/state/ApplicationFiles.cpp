#include "ApplicationFiles.h"

#include "shared/services/platform/Platform.h"

namespace qel::plugin
{
juce::File makerFolder()
{
    const auto roaming = platform::roamingDataFolder();
    if (roaming.empty())
        return {};
    return juce::File (juce::String::fromUTF8 (roaming.c_str())).getChildFile ("Kestrune");
}

juce::Result writeWholeFile (const juce::File& target, const juce::String& text)
{
    if (target == juce::File())
        return juce::Result::fail ("There is no application folder.");

    const auto folder = target.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
        return made;

    // The temporary name does not end in the target's extension, so a folder scan never takes a half-written
    // file for a real one.
    const juce::TemporaryFile temporary (target,
                                         folder.getNonexistentChildFile (target.getFileName() + ".part", {}, false));
    const auto& part = temporary.getFile();
    const auto bytes = text.getNumBytesAsUTF8();
    {
        juce::FileOutputStream out (part);
        if (! out.openedOk())
            return juce::Result::fail ("Could not open " + part.getFullPathName());
        const bool written = out.write (text.toRawUTF8(), bytes);
        out.flush();
        if (! written || out.getStatus().failed())
            return juce::Result::fail ("Could not write " + part.getFullPathName());
    }
    // The stream's flush does not report a short write, so the size on disk is checked as well.
    if (part.getSize() != static_cast<juce::int64> (bytes))
        return juce::Result::fail ("Could not write " + part.getFullPathName());
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not replace " + target.getFullPathName());
    return juce::Result::ok();
}
} // namespace qel::plugin
