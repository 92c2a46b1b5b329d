/*
 * Gives tests a private folder on disk that goes away with its owner, a stream to write into whose
 * bytes can be taken out, and a stream that reads from bytes it holds itself.
 */
#pragma once
// Shared helpers of the file tests: a temporary folder and memory streams over byte vectors.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MemoryStream_GP.h"

namespace files_test {

using Bytes = std::vector<uint8_t>;

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "zt-files-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so templ holds the real name afterwards. On
        // failure the path stays empty.
        m_path = ::mkdtemp(templ.data()) ? std::filesystem::path(templ) : std::filesystem::path();
    }
    ~TempFolder() {
        std::error_code ec;
        // An empty path means there is nothing to remove. The error code overload keeps the
        // destructor from throwing.
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

struct WriteStream : ZT::GP::MemoryStream {
    explicit WriteStream(ZT::GP::Endian::eByteOrder order = ZT::GP::Endian::eLittleEndian) {
        m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(16), size_t(16));
        setByteOrder(order);
    }
    Bytes bytes() const { return Bytes(getData(), getData() + getDataLength()); }
};

struct ReadStream : ZT::GP::MemoryStream {
    explicit ReadStream(Bytes b, ZT::GP::Endian::eByteOrder order = ZT::GP::Endian::eLittleEndian)
        : m_bytes(std::move(b)) {
        // Must run after b has moved into m_bytes, because the storage is given that member's
        // address.
        m_storage.init(ZT::GP::IStorage::eRead, m_bytes.data(), m_bytes.size());
        setByteOrder(order);
    }
    Bytes m_bytes;
};

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace files_test
