#pragma once
// File streams whose descriptor is close-on-exec, for code that runs inside a host: a program the
// host starts meanwhile holds none of our files. std::ifstream and std::ofstream cannot ask for
// it. Each behaves as the standard stream opened in binary mode does: a failed open leaves the
// stream failed and is_open() false, reads and writes go through a buffer of the usual size. Any
// thread; one stream is used by one thread at a time.
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>

namespace ZT::MACOS {

// As std::ifstream(path, std::ios::binary).
class InputFileStream : public std::istream {
public:
    explicit InputFileStream(const std::filesystem::path& path);
    ~InputFileStream() override;
    bool is_open() const { return m_pBuffer->is_open(); }

private:
    std::unique_ptr<std::filebuf> m_pBuffer;
};

// As std::ofstream(path, std::ios::binary | std::ios::trunc): a new file gets mode 0666 less the
// umask, an existing one is emptied.
class OutputFileStream : public std::ostream {
public:
    explicit OutputFileStream(const std::filesystem::path& path);
    ~OutputFileStream() override;
    bool is_open() const { return m_pBuffer->is_open(); }
    // Writes what is buffered and closes; a failure sets failbit, as std::ofstream::close does.
    void close();

private:
    std::unique_ptr<std::filebuf> m_pBuffer;
};

}  // namespace ZT::MACOS
