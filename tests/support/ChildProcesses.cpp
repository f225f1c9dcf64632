#include "ChildProcesses.h"

#include <signal.h>
#include <unistd.h>

namespace kestrune::test
{
ProcessResult runProcess (const juce::StringArray& commandLine, int timeoutMilliseconds)
{
    juce::ChildProcess process;
    ProcessResult result;
    if (! process.start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = "could not start " + commandLine[0];
        return result;
    }
    result.output = process.readAllProcessOutput();
    result.finished = process.waitForProcessToFinish (timeoutMilliseconds);
    if (result.finished)
        result.exitCode = static_cast<int> (process.getExitCode());
    else
        process.kill();
    return result;
}

juce::File findProgram (const juce::String& name)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (const auto candidate = juce::File (folder).getChildFile (name); candidate.existsAsFile())
            return candidate;
    return {};
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("kestrune-host-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

std::vector<int> processesWithHome (const juce::String& home)
{
    const auto marker = "HOME=" + home;
    std::vector<int> found;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const int pid = entry.getFile().getFileName().getIntValue();
        if (pid <= 0 || pid == static_cast<int> (getpid()))
            continue;
        juce::MemoryBlock environment;
        if (! entry.getFile().getChildFile ("environ").loadFileAsData (environment))
            continue;
        for (const auto& variable :
             juce::StringArray::fromTokens (environment.toString().replaceCharacter ('\0', '\n'), "\n", ""))
            if (variable == marker)
                found.push_back (pid);
    }
    return found;
}

std::vector<int> reapProcessesWithHome (const juce::String& home)
{
    constexpr int graceMilliseconds = 10000, pollMilliseconds = 100;
    auto left = processesWithHome (home);
    for (int waited = 0; ! left.empty() && waited < graceMilliseconds; waited += pollMilliseconds)
    {
        juce::Thread::sleep (pollMilliseconds);
        left = processesWithHome (home);
    }
    for (const int pid : left)
        kill (pid, SIGKILL);
    return left;
}
} // namespace kestrune::test
