#include "Console.h"

#include <cstdio>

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

}  // namespace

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
