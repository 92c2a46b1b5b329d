#pragma once
// Advisory, exclusive, whole-file locks (flock). They guard a file against other processes and
// other open descriptions of it in this process; a lock lives until it is released or its
// description is closed. Any thread. Failures other than a busy lock are reported on the
// standard error stream; nothing throws.
#include <cstdio>

namespace zt::filesystem {

// The object to lock: the descriptor when it is not negative, else the stream's.
struct file_handle {
    std::FILE* file = nullptr;
    int fd = -1;
};

// Waits until the lock is free.
bool lock_file(const file_handle handle);
// Takes the lock only when it is free; a busy lock gives false without a message.
bool try_lock_file(const file_handle handle);
bool unlock_file(const file_handle handle);

}  // namespace zt::filesystem
