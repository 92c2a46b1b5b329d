#pragma once
// Random-access byte store beneath every stream. A storage never throws for I/O failures:
// transfers return byte counts and the storage keeps a state that callers test.
#include <cstddef>
#include <cstdint>

namespace ZT::GP {

class IStorage {
public:
    enum eAccessMode : int32_t {
        eAccessNone = 0,  // closed
        eRead = 1,
        eWrite = 2,
        eReadWrite = 3,
    };

    enum eState : int32_t {
        eClosed = 0,
        eOpen = 1,
        eAtEnd = 2,
        eError = 3,  // refuses transfers until a seek succeeds or the storage is opened again
    };

    enum eSeekMode : int32_t {
        eSeekStart = 0,
        eSeekCurrent = 1,  // ignored in the closed and error states
        eSeekEnd = 2,
    };

    // Advisory whole-file locks taken by file storages.
    enum eLockingMode : int32_t {
        eNoLock = 0,
        eLockExclusiveNoWait = 1,  // fails at once when another holder has the lock
        eLockExclusiveWait = 2,
    };

    IStorage() = default;
    IStorage(const IStorage&) = delete;
    IStorage& operator=(const IStorage&) = delete;
    virtual ~IStorage();

    // A storage in the error state counts as open.
    virtual bool isOpen() const { return m_state != eClosed; }
    // Bytes copied into dst; 0 in the closed and error states.
    virtual size_t read(void* dst, size_t n) = 0;
    // Bytes written; 0 in the closed and error states.
    virtual size_t write(const void* src, size_t n) = 0;
    // Low 32 bits of getPos64().
    virtual int32_t getPos() const { return static_cast<int32_t>(getPos64()); }
    // The position, or -1 when the storage is not open.
    virtual int64_t getPos64() const = 0;
    virtual void seek(int32_t offset, eSeekMode mode) { seek64(static_cast<int64_t>(offset), mode); }
    // No result: the outcome is the state.
    virtual void seek64(int64_t offset, eSeekMode mode) = 0;

    eAccessMode getAccessMode() const { return m_access; }
    eState getState() const { return m_state; }

protected:
    eAccessMode m_access = eAccessNone;
    eState m_state = eClosed;
};

}  // namespace ZT::GP
