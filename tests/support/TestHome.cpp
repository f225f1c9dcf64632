#include "tests/support/TestHome.h"

#include <cstdlib>

namespace kestrune::test
{
TestHome::TestHome()
    : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getNonexistentChildFile ("kestrune-home-", "", false))
{
    home.createDirectory();
    if (auto* old = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = old;
    }
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

TestHome::~TestHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");
    home.deleteRecursively();
}
} // namespace kestrune::test
