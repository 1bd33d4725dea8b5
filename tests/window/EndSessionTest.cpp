// The end of a Windows session reaching the program: the hidden window that the system tells,
// the request made before the system's message is answered (the process may go right after),
// a cancelled end that changes nothing; and the program itself ending well when told.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <windows.h>

#include "EndRequests.h"

namespace {

HWND requestWindow(DWORD process)
{
    HWND found = nullptr;
    for (HWND window = nullptr;
         (window = FindWindowExW(nullptr, window, L"BrisvaleEndRequests", nullptr)) != nullptr;) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == process)
            found = window;
    }
    return found;
}

}  // namespace

TEST(EndSession, RequestedBeforeTheMessageIsAnswered)
{
    brisvale::cli::EndRequests requests;
    int requested = 0;
    QObject::connect(&requests, &brisvale::cli::EndRequests::requested,
                     [&requested] { ++requested; });
    const HWND window = requestWindow(GetCurrentProcessId());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));

    // Another program may still refuse: asked, the program agrees and goes on.
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    // Refused by another program: the session goes on, and so does this one.
    SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_EQ(requested, 0);
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(requested, 1);

    // A second object does not take the requests over.
    brisvale::cli::EndRequests second;
    int secondRequested = 0;
    QObject::connect(&second, &brisvale::cli::EndRequests::requested,
                     [&secondRequested] { ++secondRequested; });
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(requested, 2);
    EXPECT_EQ(secondRequested, 0);
}

// The program told that the session ends: it ends at once with status 0, its history written in
// the user's local application data folder.
TEST(EndSession, TheProgramEndsWithItsHistoryWritten)
{
    QTemporaryDir local(QDir::tempPath() + "/brisvale-end-session-XXXXXX");
    ASSERT_TRUE(local.isValid());
    const std::filesystem::path folder = local.path().toStdU16String();
    _wputenv_s(L"LOCALAPPDATA", folder.c_str());
    const std::filesystem::path file = folder / L"Brisvale" / L"history.sqlite3";

    std::wstring command = L"\"" + std::filesystem::path(BRISVALE_PROGRAM).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    HWND window = nullptr;
    while ((window = requestWindow(process.dwProcessId)) == nullptr &&
           WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
    }
    ASSERT_NE(window, nullptr) << "the program ended before it took the requests";
    // Its first poll cycles, with the history open.
    while (!std::filesystem::exists(file) &&
           WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
    }
    Sleep(1500);

    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageW(window, WM_ENDSESSION, TRUE, 0);
    // The system would end the process now; this one ends by itself.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(status, 0U);
    EXPECT_TRUE(std::filesystem::exists(file));
    _wputenv_s(L"LOCALAPPDATA", L"");
}
