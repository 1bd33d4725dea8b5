#pragma once
// A file descriptor that closes itself.

#include <unistd.h>

namespace brisvale::platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1)
    {
        close();
        fd_ = fd;
    }

private:
    void close()
    {
        // Don't retry close on EINTR: the descriptor is gone either way on Linux.
        if (fd_ >= 0)
            ::close(fd_);
    }

    int fd_;
};

}  // namespace brisvale::platform
