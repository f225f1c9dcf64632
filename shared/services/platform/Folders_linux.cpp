/*
 * Builds the per-user data folders as text below the home folder, or gives empty text when no
 * absolute home is found.
 */
#include "Platform.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace qel::plugin::platform
{
namespace
{
    std::string homeFolder()
    {
        if (const char* home = std::getenv ("HOME"); home != nullptr && *home == '/')
            return home;
        // The user database steps in when HOME is unset or relative, since a relative path would
        // depend on the working directory.
        if (const passwd* entry = getpwuid (getuid());
            entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir == '/')
            return entry->pw_dir;
        return {};
    }

    std::string below (const char* relative)
    {
        const auto home = homeFolder();
        return home.empty() ? std::string() : home + "/" + relative;
    }
} // namespace

std::string roamingDataFolder()
{
    return below (".config");
}
std::string localDataFolder()
{
    return below (".local/share");
}
} // namespace qel::plugin::platform
