// Replays stored inputs through a fuzz target's entry, without libFuzzer: every file named on the command line, and
// every file below every folder named. With `--write-seeds FOLDER` it writes the target's own seeds instead.
// A crash, a sanitizer report or a hang (the test's timeout) fails the run.

#include "FuzzTarget.h"

#include <iostream>

namespace
{
int replay (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        std::cerr << "cannot read " << file.getFullPathName() << "\n";
        return 1;
    }
    LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    if (argc == 3 && juce::String (argv[1]) == "--write-seeds")
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
        folder.createDirectory();
        kestrune::fuzz::writeSeeds (folder);
        return 0;
    }

    int failures = 0, replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
        if (path.isDirectory())
        {
            for (const auto& entry : juce::RangedDirectoryIterator (path, true, "*", juce::File::findFiles))
            {
                failures += replay (entry.getFile());
                ++replayed;
            }
        }
        else if (path.existsAsFile())
        {
            failures += replay (path);
            ++replayed;
        }
    }
    std::cout << replayed << " inputs replayed\n";
    return failures == 0 ? 0 : 1;
}
