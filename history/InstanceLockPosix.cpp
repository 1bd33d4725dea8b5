/*
 * Holds the one-writer lock as an exclusive, non-blocking flock on a descriptor kept in handle_;
 * closing that descriptor drops the lock. isAt compares the held descriptor's device and inode
 * with those of the file now at the path. renew takes a lock on the path's current file before it
 * lets the old one go, and keeps the old lock only when the path cannot be opened.
 */
#include "InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brisvale::history {

InstanceLock::~InstanceLock()
{
    release();
}

// flock, not fcntl: SQLite's own locks on the database are fcntl locks, and a process's fcntl
// locks on a file all go when it closes any descriptor of that file.
InstanceLock::Outcome InstanceLock::take(const std::filesystem::path& file, std::intptr_t& taken)
{
    // O_CLOEXEC keeps a child process from inheriting the descriptor, and with it the lock. A
    // missing file is made with mode 0644.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may change it. EWOULDBLOCK means another open file
        // holds the lock.
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK)
            return Outcome::HeldElsewhere;
        error_ = std::strerror(reason);
        return Outcome::Unavailable;
    }
    taken = fd;
    return Outcome::Acquired;
}

InstanceLock::Outcome InstanceLock::acquire(const std::filesystem::path& file)
{
    // flock locks belong to the open file, so this process's own earlier descriptor would refuse
    // the new lock unless it is released first.
    release();
    return take(file, handle_);
}

bool InstanceLock::isAt(const std::filesystem::path& file) const
{
    struct stat held {};
    struct stat there {};
    // False when nothing is held or the path cannot be stat'd, for example after it was deleted.
    return handle_ != NoHandle && ::fstat(static_cast<int>(handle_), &held) == 0 &&
           ::stat(file.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

InstanceLock::Outcome InstanceLock::renew(const std::filesystem::path& file)
{
    if (isAt(file))
        return Outcome::Acquired;
    std::intptr_t handle = NoHandle;
    const Outcome outcome = take(file, handle);
    if (outcome == Outcome::Unavailable && held())
        return outcome;
    // On Acquired the new descriptor replaces the old; on HeldElsewhere, or Unavailable with
    // nothing held, handle_ ends up NoHandle.
    release();
    handle_ = handle;
    return outcome;
}

void InstanceLock::release()
{
    if (handle_ != NoHandle)
        ::close(static_cast<int>(handle_));
    handle_ = NoHandle;
}

}  // namespace brisvale::history
