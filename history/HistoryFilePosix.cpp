/*
 * Picks the history file's place: XDG_DATA_HOME when it is an absolute path, else ~/.local/share,
 * else the working directory, always in a brisvale folder.
 */
#include <cstdlib>
#include <filesystem>

#include "TrafficHistory.h"

namespace brisvale::history {

std::filesystem::path defaultHistoryFile()
{
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != 0)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = std::filesystem::current_path();
    return base / "brisvale" / "history.sqlite3";
}

}  // namespace brisvale::history
