#pragma once
// A stream over a file storage of its own.
#include <filesystem>

#include "FileStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::GP {

class FileStream : public Stream {
public:
    FileStream() : Stream(&m_storage) {}
    ~FileStream() override;  // closes the file

    // Opens an existing file with the access mode (1 reads) and locking mode of FileStorage.
    bool open(const std::filesystem::path& path, IStorage::eAccessMode access,
              IStorage::eLockingMode locking = IStorage::eNoLock)
    {
        return m_storage.open(path, access, locking);
    }

    FileStorage m_storage;
};

}  // namespace ZT::GP
