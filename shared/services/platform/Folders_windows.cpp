/*
 * Asks the shell for the per-user data folders and returns them as UTF-8, or as empty text when
 * the lookup or the conversion fails.
 */
#include "Platform.h"

#define WIN32_LEAN_AND_MEAN
#include <shlobj.h>
#include <windows.h>

namespace qel::plugin::platform
{
namespace
{
    std::string toUtf8 (const wchar_t* text)
    {
        const int size = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        // The size includes the ending zero: three ASCII letters give 4 and a string of 3. A size
        // of 0 means failure, 1 an empty text.
        if (size <= 1)
            return {};
        std::string result (static_cast<size_t> (size - 1), '\0');
        WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
        return result;
    }

    std::string specialFolder (int csidl)
    {
        wchar_t path[MAX_PATH] = {};
        if (! SHGetSpecialFolderPathW (nullptr, path, csidl, FALSE))
            return {};
        return toUtf8 (path);
    }
} // namespace

std::string roamingDataFolder()
{
    return specialFolder (CSIDL_APPDATA);
}
std::string localDataFolder()
{
    return specialFolder (CSIDL_LOCAL_APPDATA);
}
} // namespace qel::plugin::platform
