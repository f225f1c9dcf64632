#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace kestrune::host
{
/** The host's exit codes: the launcher and the tests tell the failures apart by them. */
enum class ExitCode
{
    ok = 0,
    failure = 1,      // a missing or unloadable bundle, an unreadable or unwritable file
    badArguments = 2, // the command line asks for something the host cannot do
    noDisplay = 3     // the editor was asked for where there is no display
};

/** A failure that ends the run with a message and an exit code. */
class HostError : public std::runtime_error
{
public:
    HostError (ExitCode exitCode, const juce::String& message)
        : std::runtime_error (message.toStdString())
        , code (exitCode)
    {
    }

    const ExitCode code;
};

inline HostError badArguments (const juce::String& message)
{
    return {ExitCode::badArguments, message};
}

inline HostError failure (const juce::String& message)
{
    return {ExitCode::failure, message};
}
} // namespace kestrune::host
