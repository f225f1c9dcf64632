#include "tests/support/TestHome.h"

#include <cstdlib>

namespace kestrune::test
{
namespace
{
    void setHome (const char* value)
    {
#if defined(_WIN32)
        _putenv_s ("HOME", value != nullptr ? value : "");
#else
        if (value != nullptr)
            setenv ("HOME", value, 1);
        else
            unsetenv ("HOME");
#endif
    }
} // namespace

// A fresh unique name, so that test programs running side by side never share or delete each other's home.
TestHome::TestHome()
    : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("kestrune-home-" + juce::Uuid().toString()))
{
    home.createDirectory();
    if (auto* old = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = old;
    }
    setHome (home.getFullPathName().toRawUTF8());
}

TestHome::~TestHome()
{
    setHome (hadHome ? previousHome.toRawUTF8() : nullptr);
    home.deleteRecursively();
}
} // namespace kestrune::test
