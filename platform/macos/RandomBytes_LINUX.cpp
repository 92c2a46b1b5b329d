/*
 * Fills a buffer from getrandom and, when that cannot deliver every byte, starts again from the
 * first byte with /dev/urandom, using one loop for both sources.
 */
#include "RandomBytes_LINUX.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace ZT::MACOS {

namespace {

// Short reads advance done and the loop asks for the rest. An interrupted call is retried, while a
// read of 0 bytes counts as failure, so the loop cannot spin at end of file.
bool fillFrom(std::size_t size, unsigned char* out, ssize_t (*read)(unsigned char*, std::size_t, int), int source) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = read(out + done, size - done, source);
        if (n > 0) done += std::size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else return false;
    }
    return true;
}

}  // namespace

bool randomBytes(void* buffer, std::size_t size) noexcept {
    auto* out = static_cast<unsigned char*>(buffer);
    // Before the kernel's pool is ready (early at boot) getrandom would block: /dev/urandom does not.
    if (fillFrom(size, out, [](unsigned char* p, std::size_t n, int) { return ::getrandom(p, n, GRND_NONBLOCK); }, -1))
        return true;
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fillFrom(size, out, [](unsigned char* p, std::size_t n, int f) { return ::read(f, p, n); }, fd);
    ::close(fd);
    return ok;
}

}  // namespace ZT::MACOS
