#include <string>

#include <windows.h>

#include "FieldText.h"
#include "InstanceLock.h"

namespace brisvale::history {

namespace {

// The system's text for the error in the user's language, as UTF-8 (the ANSI call would give it
// in the system's code page).
std::string systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length > 0
            ? adapters::utf8Of(std::u16string_view(reinterpret_cast<const char16_t*>(text), length))
            : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

HANDLE handleOf(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

// The volume and the file id that name a file whatever path leads to it.
bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileInformationByHandle(handle, &info) != 0;
}

}  // namespace

InstanceLock::~InstanceLock()
{
    release();
}

// The system's lock on the file's first byte, taken without waiting. It is the process's as long
// as the handle is open, and the system drops it when the process ends, however it ends. The
// file is opened with every kind of sharing, so that a second program can open it to find out
// that the lock is held, and can delete or rename the folder's other files.
InstanceLock::Outcome InstanceLock::take(const std::filesystem::path& file, std::intptr_t& taken)
{
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = systemMessage(GetLastError());
        return Outcome::Unavailable;
    }
    OVERLAPPED first{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first) ==
        0) {
        const DWORD reason = GetLastError();
        CloseHandle(handle);
        if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_SHARING_VIOLATION)
            return Outcome::HeldElsewhere;
        error_ = systemMessage(reason);
        return Outcome::Unavailable;
    }
    taken = reinterpret_cast<std::intptr_t>(handle);
    return Outcome::Acquired;
}

InstanceLock::Outcome InstanceLock::acquire(const std::filesystem::path& file)
{
    release();
    return take(file, handle_);
}

// The file at the path is opened for its identity only (no access asked, every kind of sharing
// allowed), so the check disturbs neither this lock nor another process's.
bool InstanceLock::isAt(const std::filesystem::path& file) const
{
    if (handle_ == NoHandle)
        return false;
    const HANDLE there =
        CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (there == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = identityOf(handleOf(handle_), a) && identityOf(there, b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(there);
    return same;
}

InstanceLock::Outcome InstanceLock::renew(const std::filesystem::path& file)
{
    if (isAt(file))
        return Outcome::Acquired;
    std::intptr_t handle = NoHandle;
    // A file deleted while this lock keeps it open stays, pending deletion, until it is closed:
    // it cannot be opened meanwhile (Unavailable), by this process or another, and the lock held
    // is kept.
    const Outcome outcome = take(file, handle);
    if (outcome == Outcome::Unavailable && held())
        return outcome;
    release();
    handle_ = handle;
    return outcome;
}

void InstanceLock::release()
{
    if (handle_ != NoHandle)
        CloseHandle(handleOf(handle_));
    handle_ = NoHandle;
}

}  // namespace brisvale::history
