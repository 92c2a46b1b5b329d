#pragma once
// The storage over one file on disk, through buffered standard I/O, optionally holding an
// advisory exclusive lock on the file while it is open. Used by one thread at a time.
#include <cstdio>
#include <filesystem>

#include "FileName_GP.h"
#include "IStorage_GP.h"

namespace ZT::GP {

class FileStorage : public IStorage {
public:
    FileStorage() = default;
    ~FileStorage() override;

    // Access 1 reads ("rb"), 2 writes an emptied file ("wb"; only for a file name with a type,
    // which is created first), 3 reads and writes ("r+b"; the file is created first when the
    // name has a type). Refused (false, state unchanged) for another access or an existing
    // object that is not a regular file; a failed open or lock gives state 3.
    bool open(const FileName& name, eAccessMode access, eLockingMode locking);
    // As above, but nothing is created: access 3 on a missing file fails.
    bool open(const std::filesystem::path& path, eAccessMode access, eLockingMode locking);
    // Releases the lock and closes the file.
    void close();
    void setFileName(const FileName& name);

    const FileName& getFileName() const { return m_fileName; }
    const std::filesystem::path& getPath() const { return m_path; }
    // The size when the file was opened.
    int64_t getSize() const { return m_size; }
    void setSize(int64_t size) { m_size = size; }

    size_t read(void* dst, size_t n) override;
    // All or nothing: a short write reports 0 and state 3.
    size_t write(const void* src, size_t n) override;
    int64_t getPos64() const override;
    void seek64(int64_t offset, eSeekMode mode) override;

private:
    bool finishOpen(std::FILE* file, eAccessMode access, eLockingMode locking, bool lockThroughFilesystem);

    FileName m_fileName;
    std::filesystem::path m_path;
    std::FILE* m_pFile = nullptr;
    int64_t m_size = 0;
    bool m_bLocked = false;
};

}  // namespace ZT::GP
