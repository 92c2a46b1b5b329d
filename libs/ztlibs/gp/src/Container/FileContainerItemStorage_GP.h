#pragma once
// An item of a file container opened by a file name whose subpath names it: a read-only window
// over the container, which this storage owns.
#include <memory>

#include "FileContainerStorage_GP.h"
#include "RangeLimitingStorage_GP.h"

namespace ZT::GP {

class FileContainerItemStorage : public RangeLimitingStorage {
public:
    FileContainerItemStorage() = default;
    ~FileContainerItemStorage() override;

    // False for a name without an item, an item of length 0, and any access that writes.
    bool open(const FileName& name, eAccessMode access, eLockingMode locking);
    bool isLocked() const { return m_bLocked; }
    FileContainerStorage* getContainer() const { return m_pContainer.get(); }

private:
    void forget();

    std::unique_ptr<FileContainerStorage> m_pContainer;
    bool m_bLocked = false;
};

}  // namespace ZT::GP
