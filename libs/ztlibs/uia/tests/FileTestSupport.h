#pragma once
// Temporary folders and memory streams over byte vectors for the file and container tests.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MemoryStream_GP.h"

namespace ZT::UIA::TEST {

using Bytes = std::vector<uint8_t>;

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "zt-uia-XXXXXX").string();
        m_path = ::mkdtemp(templ.data()) ? std::filesystem::path(templ) : std::filesystem::path();
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& p, const Bytes& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// A growable write stream; bytes() is what was written.
struct WriteStream : GP::MemoryStream {
    explicit WriteStream(GP::Endian::eByteOrder order = GP::Endian::eLittleEndian)
    {
        m_storage.init(GP::IStorage::eReadWrite, size_t(64), size_t(4096));
        setByteOrder(order);
    }
    Bytes bytes() const { return Bytes(getData(), getData() + getDataLength()); }
};

// A read stream over its own copy of the bytes.
struct ReadStream : GP::MemoryStream {
    explicit ReadStream(Bytes b, GP::Endian::eByteOrder order = GP::Endian::eLittleEndian) : m_bytes(std::move(b))
    {
        m_storage.init(GP::IStorage::eRead, m_bytes.data(), m_bytes.size());
        setByteOrder(order);
    }
    Bytes m_bytes;
};

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace ZT::UIA::TEST
