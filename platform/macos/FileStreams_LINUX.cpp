#include "FileStreams_LINUX.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <unistd.h>

namespace ZT::MACOS {

namespace {

// A buffer over the file opened with `flags` (O_CLOEXEC added), or an unopened one. The buffer
// owns the descriptor from here on.
std::unique_ptr<std::filebuf> openBuffer(const std::filesystem::path& path, int flags, std::ios::openmode mode) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return std::make_unique<std::filebuf>();
    std::unique_ptr<std::filebuf> buffer;
    try {
        buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, mode);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (!buffer->is_open()) ::close(fd);  // fdopen failed: the descriptor is still ours
    return buffer;
}

}  // namespace

InputFileStream::InputFileStream(const std::filesystem::path& path)
    : std::istream(nullptr), m_pBuffer(openBuffer(path, O_RDONLY, std::ios::in | std::ios::binary)) {
    rdbuf(m_pBuffer.get());
    if (!m_pBuffer->is_open()) setstate(std::ios::failbit);
}

// The buffer closes the file; the base stream never touches it after that.
InputFileStream::~InputFileStream() = default;

OutputFileStream::OutputFileStream(const std::filesystem::path& path)
    : std::ostream(nullptr),
      m_pBuffer(openBuffer(path, O_WRONLY | O_CREAT | O_TRUNC, std::ios::out | std::ios::trunc | std::ios::binary)) {
    rdbuf(m_pBuffer.get());
    if (!m_pBuffer->is_open()) setstate(std::ios::failbit);
}

OutputFileStream::~OutputFileStream() = default;

void OutputFileStream::close() {
    if (!m_pBuffer->close()) setstate(std::ios::failbit);
}

}  // namespace ZT::MACOS
