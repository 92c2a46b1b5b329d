#pragma once
// A stream over a file, or over an item of a file container when the file name's subpath names
// one (read only). It starts out on its file storage and moves to the item storage when it
// opens an item. One open per stream in practice; used by one thread at a time.
#include "FileContainerItemStorage_GP.h"
#include "FileName_GP.h"
#include "FileStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::GP {

template <class StreamT>
class FileStreamBase : public StreamT {
public:
    FileStreamBase() : StreamT(&m_fileStorage) {}
    // The item storage (and the container it holds) goes first, then the file is closed.
    ~FileStreamBase() override = default;
    FileStreamBase(const FileStreamBase&) = delete;
    FileStreamBase& operator=(const FileStreamBase&) = delete;

    // A file name (mode 1) with a subpath opens the item it names, through the container;
    // anything else opens the file itself. The result is that of the open.
    bool open(const FileName& name, IStorage::eAccessMode access, IStorage::eLockingMode locking) {
        if (name.getMode() == FileName::eFile && !name.getSubpath().empty()) {
            if (!m_itemStorage.open(name, access, locking)) return false;
            this->setStorage(&m_itemStorage);
            return true;
        }
        this->setStorage(&m_fileStorage);
        return m_fileStorage.open(name, access, locking);
    }

    FileStorage m_fileStorage;
    FileContainerItemStorage m_itemStorage;
};

class FileStream : public FileStreamBase<Stream> {
public:
    FileStream() = default;
    ~FileStream() override;
};

}  // namespace ZT::GP
