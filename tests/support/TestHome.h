#pragma once

#include <juce_core/juce_core.h>

namespace kestrune::test
{
/** Gives the test a home folder of its own (JUCE reads application folders from HOME) and puts the
    old one back when it goes out of scope. */
class TestHome
{
public:
    TestHome();
    ~TestHome();

    TestHome (const TestHome&) = delete;
    TestHome& operator= (const TestHome&) = delete;

    const juce::File& folder() const noexcept { return home; }

private:
    juce::File home;
    juce::String previousHome;
    bool hadHome = false;
};
} // namespace kestrune::test
