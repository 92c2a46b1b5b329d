/*
 * Opens one item of a container for reading by placing the inherited range window over the item's
 * bytes. open builds a FileContainerStorage, lets it resolve the name's subpath, and takes over
 * ownership once the window has been checked. Until then a failure destroys the local container.
 */
#include "FileContainerItemStorage_GP.h"

#include "FileName_GP.h"

namespace ZT::GP {

FileContainerItemStorage::~FileContainerItemStorage()
{
    forget();
}

void FileContainerItemStorage::forget()
{
    // The window must let go first, because it points at the container that the next line
    // destroys.
    RangeLimitingStorage::deInit();  // the window does not own the container
    m_pContainer.reset();
    m_bLocked = false;
}

bool FileContainerItemStorage::open(const FileName& name, eAccessMode access, eLockingMode locking)
{
    if (m_pContainer || m_pInner != nullptr)
        forget();
    auto c = std::make_unique<FileContainerStorage>();
    c->setLockingMode(locking);
    if (!c->open(name, access, false, INT64_MAX))
        return false;
    const FileContainerParser* item = c->getOpenItem();
    if (item == nullptr || item->getItem().range.length == 0)
        return false;
    const FileContentRange& range = item->getItem().range;
    c->seek64(static_cast<int64_t>(range.offset), eSeekStart);
    if (c->getState() != eOpen && c->getState() != eAtEnd)
        return false;
    setUp(c.get(), false, static_cast<int64_t>(range.offset), static_cast<int64_t>(range.length));
    // The container has to stand inside the window, at its start or end or between.
    const int64_t pos = c->getPos64();
    if (pos < static_cast<int64_t>(range.offset) || pos - static_cast<int64_t>(range.offset) > static_cast<int64_t>(range.length)) {
        RangeLimitingStorage::deInit();
        return false;
    }
    m_pContainer = std::move(c);
    m_bLocked = locking != eNoLock;
    return true;
}

}  // namespace ZT::GP
