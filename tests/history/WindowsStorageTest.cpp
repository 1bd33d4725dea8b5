// The traffic history's Windows pieces on the system's own calls (run under Wine): the file in
// the user's local application data folder, the instance lock on the system's file lock, held
// by another process and dropped when that process is killed, and the boot id that tells this
// boot from the last.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <windows.h>

#include "InstanceLock.h"
#include "PlatformDouble.h"
#include "TrafficHistory.h"

namespace {

namespace history = brisvale::history;
using history::InstanceLock;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned n = GetCurrentProcessId() * 1000U;; ++n) {
            path_ = base / ("brisvale-windows-" + std::to_string(n));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets LOCALAPPDATA (or removes it) for the life of the object.
class LocalAppData {
public:
    explicit LocalAppData(const std::wstring& value)
    {
        if (const wchar_t* old = _wgetenv(L"LOCALAPPDATA"); old != nullptr)
            saved_ = old;
        _wputenv_s(L"LOCALAPPDATA", value.c_str());
    }
    ~LocalAppData() { _wputenv_s(L"LOCALAPPDATA", saved_.c_str()); }
    LocalAppData(const LocalAppData&) = delete;
    LocalAppData& operator=(const LocalAppData&) = delete;

private:
    std::wstring saved_;
};

MIB_IFROW adapterRow(DWORD in, DWORD out)
{
    MIB_IFROW row = brisvale::testing::makeIfRow(4, in, out);
    const std::wstring name = L"以太网";
    std::fill(std::begin(row.wszName), std::end(row.wszName), L'\0');
    std::copy(name.begin(), name.end(), row.wszName);
    row.dwPhysAddrLen = 6;
    const BYTE mac[] = {0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01};
    std::copy(std::begin(mac), std::end(mac), row.bPhysAddr);
    return row;
}

history::HistoryOptions clockedOptions()
{
    using namespace std::chrono;
    history::HistoryOptions options;
    options.wallClock = [] { return sys_days{2026y / December / 12} + hours(12); };
    return options;
}

void feed(history::TrafficHistory& history, DWORD in, DWORD out)
{
    const std::vector rows{adapterRow(in, out)};
    history.feed(rows);
}

history::Amount today(const history::TrafficHistory& history)
{
    const auto tables = history.allTables();
    return tables.empty() || tables.front().days.empty() ? history::Amount{}
                                                         : tables.front().days.front().bytes;
}

void forgetBoot()
{
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Brisvale\\Boot");
}

}  // namespace

// %LOCALAPPDATA%\Brisvale\history.sqlite3; without the variable, the folder the system knows.
TEST(WindowsHistoryFile, SitsInTheLocalApplicationDataFolder)
{
    {
        const LocalAppData local(L"D:\\Profiles\\用户\\AppData\\Local");
        EXPECT_EQ(history::defaultHistoryFile(),
                  std::filesystem::path(
                      L"D:\\Profiles\\用户\\AppData\\Local\\Brisvale\\history.sqlite3"));
    }
    const LocalAppData unset(L"");
    const std::filesystem::path file = history::defaultHistoryFile();
    EXPECT_TRUE(file.is_absolute()) << file;
    EXPECT_EQ(file.filename(), L"history.sqlite3");
    EXPECT_EQ(file.parent_path().filename(), L"Brisvale");
    EXPECT_EQ(file.parent_path().parent_path().filename(), L"Local") << file;
}

// The program's history with no file given: made in the folder, the lock beside it, counted and
// read back; a second program on it only reads, and says why.
TEST(WindowsHistoryFile, TheDefaultFileIsWrittenAndLocked)
{
    const TempFolder folder;
    const LocalAppData local(folder.path().wstring());
    const std::filesystem::path file = folder.path() / L"Brisvale" / L"history.sqlite3";
    {
        history::TrafficHistory first(clockedOptions());
        ASSERT_TRUE(first.writing()) << first.message();
        feed(first, 1000, 500);
        feed(first, 3000, 1500);
        ASSERT_TRUE(first.flush()) << first.message();
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::exists(folder.path() / L"Brisvale" / L"history.sqlite3.lock"));

        const history::TrafficHistory second(clockedOptions());
        EXPECT_FALSE(second.writing());
        EXPECT_TRUE(second.readable());
        EXPECT_EQ(second.message(), "Another Brisvale keeps the history; this one only shows it");
        EXPECT_EQ(today(second), (history::Amount{2000, 1000}));
        ASSERT_FALSE(second.allTables().empty());
        EXPECT_EQ(second.allTables().front().adapter.name, "以太网");
    }
    const history::TrafficHistory third(clockedOptions());
    EXPECT_TRUE(third.writing()) << third.message();
    EXPECT_EQ(today(third), (history::Amount{2000, 1000}));
}

// A user whose name is not in the system's code page (a Chinese name on a Western system): the
// file is made under that name, not under a name that the code page mangled.
TEST(WindowsHistoryFile, AFolderNameOutsideTheCodePage)
{
    const TempFolder base;
    const std::filesystem::path user = base.path() / L"张三" / L"AppData" / L"Local";
    std::filesystem::create_directories(user);
    const LocalAppData local(user.wstring());
    {
        history::TrafficHistory history(clockedOptions());
        ASSERT_TRUE(history.writing()) << history.message();
        feed(history, 100, 100);
        feed(history, 300, 200);
    }
    EXPECT_TRUE(std::filesystem::exists(user / L"Brisvale" / L"history.sqlite3"));
    history::HistoryOptions reader = clockedOptions();
    reader.readOnly = true;
    const history::TrafficHistory read(reader);
    EXPECT_TRUE(read.readable()) << read.message();
    EXPECT_EQ(today(read), (history::Amount{200, 100}));
}

TEST(WindowsInstanceLock, OneHolderAtATime)
{
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / L"锁.lock";
    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(first.acquire(file), InstanceLock::Outcome::Acquired) << first.error();
    EXPECT_TRUE(first.held());
    EXPECT_EQ(second.acquire(file), InstanceLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_FALSE(first.held());
    EXPECT_EQ(second.acquire(file), InstanceLock::Outcome::Acquired) << second.error();

    InstanceLock nowhere;
    EXPECT_EQ(nowhere.acquire(folder.path() / L"missing" / L"x.lock"),
              InstanceLock::Outcome::Unavailable);
    EXPECT_FALSE(nowhere.error().empty());
}

// Run by the next test in a process of its own: takes the lock, says so, and waits to be killed.
TEST(WindowsInstanceLock, DISABLED_HolderProcess)
{
    const wchar_t* file = _wgetenv(L"BRISVALE_LOCK_FILE");
    ASSERT_NE(file, nullptr);
    InstanceLock lock;
    ASSERT_EQ(lock.acquire(file), InstanceLock::Outcome::Acquired);
    std::filesystem::path taken = file;
    taken += L".taken";
    CloseHandle(CreateFileW(taken.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    Sleep(INFINITE);
}

// Held by another process, and dropped by the system when that process is killed.
TEST(WindowsInstanceLock, DroppedWhenTheHolderIsKilled)
{
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / L"history.sqlite3.lock";
    std::filesystem::path taken = file;
    taken += L".taken";
    _wputenv_s(L"BRISVALE_LOCK_FILE", file.c_str());

    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0U);
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_also_run_disabled_tests "
                           L"--gtest_filter=WindowsInstanceLock.DISABLED_HolderProcess";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // Until the holder says it has the lock (or has ended without it).
    while (!std::filesystem::exists(taken) &&
           WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    }
    ASSERT_TRUE(std::filesystem::exists(taken)) << "the holder ended without the lock";

    InstanceLock lock;
    EXPECT_EQ(lock.acquire(file), InstanceLock::Outcome::HeldElsewhere);
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(lock.acquire(file), InstanceLock::Outcome::Acquired) << lock.error();
}

// One id for the whole boot, in the kernel's boot_id form; another once the boot's volatile key is
// gone, as after a restart; and the key is one the system forgets.
TEST(WindowsBootId, SameForTheBootNewAfterIt)
{
    const std::string id = history::systemBootId();
    ASSERT_EQ(id.size(), 36U) << id;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
    EXPECT_EQ(history::systemBootId(), id);

    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brisvale\\Boot\\Lasting", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &child, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);

    forgetBoot();
    const std::string next = history::systemBootId();
    EXPECT_EQ(next.size(), 36U);
    EXPECT_NE(next, id);
}

// A program started again within the boot adds what passed while none was counting; after a
// restart the counters began again and the first reading only starts the count.
TEST(WindowsBootId, CarriesTheCountOverWithinTheBootOnly)
{
    const TempFolder folder;
    const LocalAppData local(folder.path().wstring());
    {
        history::TrafficHistory first(clockedOptions());
        feed(first, 500, 700);
        feed(first, 1000, 1000);
    }
    {
        history::TrafficHistory second(clockedOptions());
        feed(second, 1500, 1300);
        EXPECT_EQ(today(second), (history::Amount{500 + 500, 300 + 300}));
    }
    forgetBoot();
    history::TrafficHistory third(clockedOptions());
    feed(third, 100, 100);
    EXPECT_EQ(today(third), (history::Amount{1000, 600}));
}
