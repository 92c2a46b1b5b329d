#pragma once
// Packet allocator for items of one fixed size, without internal locking. Packets double in
// size up to a limit and are given back as soon as they become empty (except the oldest).
// Not thread-safe: users of DA::RegularAllocator hold its mutex around every call.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ZT::GP {
namespace DETAIL {

class RegularAllocatorBase {
public:
    enum eFlags : uint32_t {
        eOnePacketOnly = 1u << 0,  // no growth beyond the first packet
        eAlign32 = 1u << 2,        // slots aligned to 32 bytes
    };

    RegularAllocatorBase() = default;
    RegularAllocatorBase(const RegularAllocatorBase&) = delete;
    RegularAllocatorBase& operator=(const RegularAllocatorBase&) = delete;

    // Stores the configuration and makes the first packet. False for a configuration that
    // cannot work (a count of 0, a header smaller than the packet record, an item offset
    // below 8, a slot that does not hold its header and item) or when the first packet
    // cannot be made; the allocator then stays uninitialised.
    bool init(uint64_t itemSize, uint64_t slotSize, uint64_t firstPacketCount,
              uint64_t packetCountLimit, uint64_t packetHeaderSize, uint64_t itemOffset,
              uint32_t flags);
    // Releases every packet; a later init may configure the allocator again.
    void deInit();

    // The size is not used: every item has the configured size. Throws std::bad_alloc when
    // no slot is free and no packet can be added.
    void* allocate(size_t size);
    // A null item is ignored.
    void deallocate(void* item);
    // Adds a packet of the next packet count; null when none can be made.
    void* allocNewPacket();

    bool isInitialised() const { return m_bInitialised; }
    uint64_t getItemSize() const { return m_iItemSize; }
    uint64_t getSlotSize() const { return m_iSlotSize; }
    uint64_t getNextPacketCount() const { return m_iNextPacketCount; }
    uint64_t getLargestPacketCount() const { return m_iLargestPacketCount; }
    uint64_t getTotalBytes() const { return m_iTotalBytes; }
    // Statistics: live packets, oldest first.
    size_t getPacketCount() const;

protected:
    virtual void* allocatePacket(size_t size) = 0;
    virtual void deallocatePacket(void* block) = 0;

public:
    virtual ~RegularAllocatorBase();

    // Packet record at the start of every packet block.
    struct Packet;
    struct FreeLink {
        FreeLink* prev;
        FreeLink* next;
    };

private:
    static Packet* packetOfLink(FreeLink* link);
    uint64_t blockSizeFor(uint64_t count) const;
    void unlinkFree(Packet* p);
    void appendFree(Packet* p);

    uint64_t m_iItemSize = 0;
    uint64_t m_iSlotSize = 0;
    uint64_t m_iNextPacketCount = 0;
    uint64_t m_iLargestPacketCount = 0;
    uint64_t m_iPacketCountLimit = 0;
    uint64_t m_iTotalBytes = 0;
    uint64_t m_iPacketHeaderSize = 0;
    uint64_t m_iItemOffset = 0;
    uint32_t m_iFlags = 0;
    bool m_bInitialised = false;
    Packet* m_pFirstPacket = nullptr;  // all packets, oldest first
    Packet* m_pLastPacket = nullptr;
    FreeLink* m_pFirstFree = nullptr;  // packets that still have a free slot
    FreeLink* m_pLastFree = nullptr;
};

// Packets come from array new.
class TURegularAllocatorWT : public RegularAllocatorBase {
public:
    ~TURegularAllocatorWT() override;

protected:
    void* allocatePacket(size_t size) override;
    void deallocatePacket(void* block) override;
};

extern const char* const unknownItemName;  // "?"

class ResourceTrackerBase {
public:
    const char* getItemName() const { return m_pItemName; }

private:
    const char* m_pItemName = unknownItemName;
};

class TUResourceTracker : public ResourceTrackerBase {};

class TURegularAllocator : public TURegularAllocatorWT {
public:
    ~TURegularAllocator() override;

    TUResourceTracker m_tracker;
};

}  // namespace DETAIL

namespace DA {

// The packet allocator with the recursive mutex its users lock around each call.
// Packets are released by deInit, not by the destructor.
class RegularAllocator : public DETAIL::TURegularAllocator {
public:
    ~RegularAllocator() override;

    std::recursive_mutex& mutex() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
};

}  // namespace DA
}  // namespace ZT::GP
