#pragma once
// One writer per history file: a lock that the system holds for the process and drops when it
// ends, however it ends (flock on POSIX systems, LockFileEx on Windows).
//
// The lock is on the file the path named when it was taken. Deleted (it looks stale to someone
// who sees a second window say another Brisvale keeps the history) or replaced, the path names
// another file that a second process can lock: the holder checks before it writes (renew).

#include <cstdint>
#include <filesystem>
#include <string>

namespace brisvale::history {

class InstanceLock {
public:
    enum class Outcome { Acquired, HeldElsewhere, Unavailable };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock on the file without waiting; Unavailable when the file cannot be opened
    // (error() says why).
    Outcome acquire(const std::filesystem::path& file);
    void release();
    // Keeps the lock on the file at the path: still held when the file there is the one locked;
    // otherwise the file there is locked now (Acquired) or another process holds it
    // (HeldElsewhere: this lock is released). Unavailable when the file there cannot be opened:
    // the lock held is kept, as nothing else can lock that path either.
    Outcome renew(const std::filesystem::path& file);
    // The file at the path is the one this lock holds (device and inode; on Windows the
    // volume's serial number and the file's id).
    bool isAt(const std::filesystem::path& file) const;
    bool held() const { return handle_ != NoHandle; }
    const std::string& error() const { return error_; }

private:
    // The system's handle of the open lock file: a descriptor on POSIX systems, a HANDLE on
    // Windows; -1 (also Windows' INVALID_HANDLE_VALUE) when none is open.
    static constexpr std::intptr_t NoHandle = -1;
    // Opens and locks the file without waiting; the handle only when Acquired.
    Outcome take(const std::filesystem::path& file, std::intptr_t& taken);
    std::intptr_t handle_ = NoHandle;
    std::string error_;
};

}  // namespace brisvale::history
