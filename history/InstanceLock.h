#pragma once
// One writer per history file: a lock that the system holds for the process and drops when it
// ends, however it ends (flock on POSIX systems, LockFileEx on Windows).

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
    bool held() const { return handle_ != NoHandle; }
    const std::string& error() const { return error_; }

private:
    // The system's handle of the open lock file: a descriptor on POSIX systems, a HANDLE on
    // Windows; -1 (also Windows' INVALID_HANDLE_VALUE) when none is open.
    static constexpr std::intptr_t NoHandle = -1;
    std::intptr_t handle_ = NoHandle;
    std::string error_;
};

}  // namespace brisvale::history
