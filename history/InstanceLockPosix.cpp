#include "InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brisvale::history {

InstanceLock::~InstanceLock()
{
    release();
}

// flock, not fcntl: SQLite's own locks on the database are fcntl locks, and a process's fcntl
// locks on a file all go when it closes any descriptor of that file.
InstanceLock::Outcome InstanceLock::acquire(const std::filesystem::path& file)
{
    release();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK)
            return Outcome::HeldElsewhere;
        error_ = std::strerror(reason);
        return Outcome::Unavailable;
    }
    handle_ = fd;
    return Outcome::Acquired;
}

void InstanceLock::release()
{
    if (handle_ != NoHandle)
        ::close(static_cast<int>(handle_));
    handle_ = NoHandle;
}

}  // namespace brisvale::history
