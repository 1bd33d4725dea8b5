// The command line's text on a console and in a file: the console shows the text whatever its
// code page (it goes as UTF-16 through WriteConsoleW), the file holds it as UTF-8.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <windows.h>

#include "Console.h"

namespace {

// Chinese, an accented letter and a dash: none of them in the console's OEM code page 437 but
// the accented letter.
const std::string Text = "\xE4\xBB\xA5\xE5\xA4\xAA\xE7\xBD\x91 M\xC3\xBC"
                         "ller \xE2\x80\x93 ok";
const std::wstring Shown = L"\u4EE5\u592A\u7F51 M\u00FCller \u2013 ok";

TEST(ConsoleText, AFileHoldsTheTextAsUtf8)
{
    const std::string path = "console-text.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(brisvale::cli::writeText(Text, file));
    std::fclose(file);
    std::ifstream in(path, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(path.c_str());
    EXPECT_EQ(held, Text);
}

TEST(ConsoleText, AConsoleShowsTheTextWhateverItsCodePage)
{
    // Wine's consoles on a display of their own do not tell a console handle from a file by its
    // mode as Windows does; the test is for the system itself.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr)
        GTEST_SKIP() << "Wine's console";
    FreeConsole();
    if (AllocConsole() == 0)
        GTEST_SKIP() << "no console can be made here";
    SetConsoleOutputCP(437);
    std::FILE* console = _wfopen(L"CONOUT$", L"w");
    ASSERT_NE(console, nullptr);
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    const COORD origin{0, 0};
    DWORD count = 0;
    // Wine without a terminal makes a console whose screen can be neither written nor read.
    wchar_t probe[1] = {};
    if (WriteConsoleW(screen, L" ", 1, &count, nullptr) == 0 ||
        ReadConsoleOutputCharacterW(screen, probe, 1, origin, &count) == 0) {
        std::fclose(console);
        CloseHandle(screen);
        FreeConsole();
        GTEST_SKIP() << "this system's console has no screen to read";
    }
    FillConsoleOutputCharacterW(screen, L' ', 200, origin, &count);
    SetConsoleCursorPosition(screen, origin);

    EXPECT_TRUE(brisvale::cli::writeText(Text, console));
    wchar_t cells[64] = {};
    ASSERT_NE(ReadConsoleOutputCharacterW(screen, cells, 64, origin, &count), 0);
    std::wstring shown(cells, count);
    // A wide character may take two cells of the screen, each reading as the character.
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        if (shown[i] >= 0x2E80 && shown[i + 1] == shown[i])
            shown.erase(i + 1, 1);
    shown.erase(shown.find_last_not_of(L' ') + 1);
    EXPECT_EQ(shown, Shown);
    std::fclose(console);
    CloseHandle(screen);
    FreeConsole();
}

}  // namespace
