#pragma once
// One writer per history file: a lock that the kernel holds for the process and drops when it
// ends, however it ends.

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
    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace brisvale::history
