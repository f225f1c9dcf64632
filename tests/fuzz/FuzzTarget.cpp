#include "FuzzTarget.h"

#include <cstdlib>

namespace kestrune::fuzz
{
namespace
{
    struct ScratchHome
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("kestrune-fuzz-" + juce::Uuid().toString());

        ScratchHome()
        {
            folder.createDirectory();
#if defined(_WIN32)
            _putenv_s ("HOME", folder.getFullPathName().toRawUTF8());
#else
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
#endif
        }

        ~ScratchHome()
        {
            folder.deleteRecursively();
        }
    };
} // namespace

const juce::File& scratchHome()
{
    static const ScratchHome home;
    return home.folder;
}

void startFramework()
{
    // Never shut down: the framework's own objects that are deleted at shutdown may be gone by the time a
    // static would do it at exit.
    [[maybe_unused]] static const bool started = (juce::initialiseJuce_GUI(), true);
}
} // namespace kestrune::fuzz
