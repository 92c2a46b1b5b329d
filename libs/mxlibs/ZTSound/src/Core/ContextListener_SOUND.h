#pragma once
// Optional observers of a tree being written or read. The container only calls them; each call
// comes on the thread that writes or reads the tree.
#include <cstdint>

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class Item;
class ReadContext;
class WriteContext;

class WriteContextListener {
public:
    virtual ~WriteContextListener() = default;
    virtual void onItemWriteInitiated(const Item& item, WriteContext& ctx) = 0;
    virtual void onChildrenWriteInitiated(const Item& item, WriteContext& ctx) = 0;
    virtual void onChildrenWriteCompleted(const Item& item, WriteContext& ctx) = 0;
    virtual void onItemWriteCompleted(const Item& item, WriteContext& ctx) = 0;
    // True: binary chunks hand their payload to writeChunkPayload instead of writing their own.
    virtual bool takesChunkPayload() = 0;
    virtual bool writeChunkPayload(ZT::GP::Stream& out) = 0;
};

class WriteItemListener {
public:
    virtual ~WriteItemListener() = default;
    virtual void onItemWriteInitiated(const Item& item) = 0;
    virtual void onChildrenWriteInitiated(const Item& item) = 0;
    virtual void onChildrenWriteCompleted(const Item& item) = 0;
    virtual void onItemWriteCompleted(const Item& item) = 0;
};

class ReadContextListener {
public:
    virtual ~ReadContextListener() = default;
    virtual void onItemReadInitiated(Item& item, ReadContext& ctx) = 0;
    virtual void onChildrenReadInitiated(Item& item, ReadContext& ctx) = 0;
    virtual void onChildrenReadCompleted(Item& item, ReadContext& ctx) = 0;
    virtual void onItemReadCompleted(Item& item, ReadContext& ctx) = 0;
    // True: binary chunks hand their payload to readChunkPayload instead of keeping it.
    virtual bool takesChunkPayload() = 0;
    virtual bool readChunkPayload(ZT::GP::Stream& in, uint64_t size) = 0;
};

class ReadItemListener {
public:
    virtual ~ReadItemListener() = default;
    virtual void onItemReadInitiated(Item& item) = 0;
    virtual void onChildrenReadInitiated(Item& item) = 0;
    virtual void onChildrenReadCompleted(Item& item) = 0;
    virtual void onItemReadCompleted(Item& item) = 0;
};

}  // namespace ZT::SOUND
