#include "Console.h"

#include <io.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include <windows.h>

namespace brisvale::cli {

namespace {

// A standard handle the program was given: a file, a pipe or a console.
bool given(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console behind the stream, or null when it goes to a file or a pipe.
HANDLE consoleOf(std::FILE* stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0)
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0)
        return nullptr;
    return handle;
}

bool writeToConsole(HANDLE console, std::string_view utf8)
{
    if (utf8.empty())
        return true;
    if (utf8.size() > INT_MAX)
        return false;
    const int size = static_cast<int>(utf8.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (units <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    // A console takes a bounded amount per call.
    constexpr DWORD Chunk = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        const auto count = static_cast<DWORD>(std::min<std::size_t>(Chunk, wide.size() - at));
        DWORD written = 0;
        if (WriteConsoleW(console, wide.data() + at, count, &written, nullptr) == 0 || written == 0)
            return false;
        at += written;
    }
    return true;
}

}  // namespace

bool writeText(std::string_view utf8, std::FILE* stream)
{
    if (HANDLE console = consoleOf(stream)) {
        // What the stream holds goes first, so that the order stays.
        std::fflush(stream);
        return writeToConsole(console, utf8);
    }
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
           std::fflush(stream) == 0 && !std::ferror(stream);
}

void useStartingConsole()
{
    const bool out = given(STD_OUTPUT_HANDLE);
    const bool err = given(STD_ERROR_HANDLE);
    if (out && err)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0)
        return;
    // The C run-time's streams onto the console just attached; those already given stay.
    if (!out && std::freopen("CONOUT$", "w", stdout) != nullptr)
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!err && std::freopen("CONOUT$", "w", stderr) != nullptr)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace brisvale::cli
