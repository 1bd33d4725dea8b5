#include <cstdlib>
#include <filesystem>

#include <windows.h>

#include <shlobj.h>

#include "TrafficHistory.h"

namespace brisvale::history {

namespace {

// The user's local application data folder as the system knows it, or empty.
std::filesystem::path knownLocalAppData()
{
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)))
        path = folder;
    CoTaskMemFree(folder);
    return path;
}

}  // namespace

// %LOCALAPPDATA%\Brisvale\history.sqlite3: data of this user on this machine, not roamed.
std::filesystem::path defaultHistoryFile()
{
    std::filesystem::path base;
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != 0)
        base = local;
    else
        base = knownLocalAppData();
    if (base.empty() || !base.is_absolute())
        base = std::filesystem::current_path();
    return base / L"Brisvale" / L"history.sqlite3";
}

}  // namespace brisvale::history
