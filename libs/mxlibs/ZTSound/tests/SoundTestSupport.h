#pragma once
// Items, a factory and byte helpers shared by the sound-container tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ItemFactory_SOUND.h"
#include "ItemFrameStack_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Item_SOUND.h"
#include "MemoryStorage_GP.h"
#include "MemoryStream_GP.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "StreamSizePatcher_SOUND.h"
#include "Stream_GP.h"
#include "WriteContext_SOUND.h"

namespace ZT::SOUND::TEST {

using Bytes = std::vector<uint8_t>;

// An Item that lets tests put children under chosen keys.
class KeyedItem : public Item {
public:
    using Item::insertChildItem;
    std::unique_ptr<Item> clone() const override { return std::make_unique<KeyedItem>(*this); }
};

// A class with its own frame: item id 101, so it answers the preset's identity chain, and one
// u32 field.
class ValueItem : public KeyedItem {
public:
    explicit ValueItem(uint32_t value = 0) : m_uValue(value) {}
    uint32_t getItemID() const override { return eItemIDPreset; }
    std::unique_ptr<Item> clone() const override { return std::make_unique<ValueItem>(*this); }

    ResultType writeItem(ZT::GP::Stream& s, WriteContext& ctx) const override
    {
        StreamSizePatcher frame(s);
        s.writeU32(kDomainZTSD);
        s.writeU32(eItemIDPreset);
        s.writeU32(1);
        const ResultType r = Item::writeItem(s, ctx);
        if (!r)
            return r;
        s.writeU32(1);
        s.writeU32(m_uValue);
        return ResultType::eOk;
    }
    ResultType readItem(ZT::GP::Stream& s, ReadContext& ctx) override
    {
        uint64_t size = 0;
        int64_t end = 0;
        ResultType r = readFrameHead(s, ctx, size, end);
        if (!r)
            return r;
        r = Item::readItem(s, ctx);
        if (!r)
            return r;
        if (s.readU32() != 1)
            return ResultType::eBadFormatVersion;
        m_uValue = s.readU32();
        return ResultType::eOk;
    }

    uint32_t m_uValue;
};

// Creates Items and ValueItems; can stand in a plain Item for anything else.
class TestFactory : public ItemFactory {
public:
    std::unique_ptr<Item> createItem(uint32_t itemID, uint32_t domainID) override
    {
        if (domainID == kDomainZTSD && itemID == eItemIDItem)
            return std::make_unique<KeyedItem>();
        if (domainID == kDomainZTSD && itemID == eItemIDPreset)
            return std::make_unique<ValueItem>();
        return nullptr;
    }
    std::unique_ptr<Item> createGenericItem(const ItemFrameStack& frames) override
    {
        m_lastFrames = frames;
        ++m_iGenericCalls;
        return m_bMakeGeneric ? std::make_unique<KeyedItem>() : nullptr;
    }

    bool m_bMakeGeneric = false;
    int m_iGenericCalls = 0;
    ItemFrameStack m_lastFrames;
};

// Installs a TestFactory as the current factory for the test's life.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSaved = ItemFactory::getInstance();
        ItemFactory::setInstance(&m_factory);
    }
    void TearDown() override { ItemFactory::setInstance(m_pSaved); }

    TestFactory m_factory;
    ItemFactory* m_pSaved = nullptr;
};

inline ItemUuid makeUuid(uint32_t d1, uint16_t d2, uint16_t d3, uint8_t tailStart)
{
    ItemUuid u(d1);
    u.m_uData2 = d2;
    u.m_uData3 = d3;
    for (int i = 0; i < 8; ++i)
        u.m_aData4[i] = uint8_t(tailStart + i);
    return u;
}

// Little-endian byte builder for expected streams.
class ByteBuilder {
public:
    ByteBuilder& u8(uint8_t v)
    {
        m_a.push_back(v);
        return *this;
    }
    ByteBuilder& u16(uint16_t v) { return put(v, 2); }
    ByteBuilder& u32(uint32_t v) { return put(v, 4); }
    ByteBuilder& u64(uint64_t v) { return put(v, 8); }
    ByteBuilder& text(const char* s)
    {
        m_a.insert(m_a.end(), s, s + std::strlen(s));
        return *this;
    }
    ByteBuilder& bytes(const Bytes& b)
    {
        m_a.insert(m_a.end(), b.begin(), b.end());
        return *this;
    }
    // A header with the given size and identity fields 1,2,3 and tail from tailStart.
    ByteBuilder& header(uint64_t size, uint32_t d1, uint8_t tailStart = 4)
    {
        u64(size).u32(1).text("hstz").u32(1).u32(0).u32(d1).u16(2).u16(3);
        for (int i = 0; i < 8; ++i)
            u8(uint8_t(tailStart + i));
        return *this;
    }
    // The 24-byte frame of Item.
    ByteBuilder& itemFrame() { return u64(24).text("DSTZ").u32(1).u32(1).u32(1); }
    const Bytes& get() const { return m_a; }
    size_t size() const { return m_a.size(); }

private:
    ByteBuilder& put(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_a.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes m_a;
};

inline Bytes writeToBytes(const Item& item, ResultType* result = nullptr, WriteContext* ctx = nullptr)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(64), size_t(64));
    WriteContext local;
    const ResultType r = item.write(ms, ctx ? *ctx : local);
    if (result)
        *result = r;
    return Bytes(ms.getData(), ms.getData() + ms.getDataLength());
}

// Reads from an exactly sized heap copy, so that the sanitizer sees any read beyond the data.
class ByteReader {
public:
    explicit ByteReader(const Bytes& bytes)
        : m_pData(new uint8_t[bytes.empty() ? 1 : bytes.size()]), m_stream(&m_storage)
    {
        if (!bytes.empty())
            std::memcpy(m_pData.get(), bytes.data(), bytes.size());
        m_storage.init(ZT::GP::IStorage::eRead, m_pData.get(), bytes.size());
    }
    ZT::GP::Stream& stream() { return m_stream; }
    int64_t pos() const { return m_storage.getPos64(); }

private:
    std::unique_ptr<uint8_t[]> m_pData;
    ZT::GP::MemoryStorage m_storage;
    ZT::GP::Stream m_stream;
};

inline uint64_t readU64At(const Bytes& b, size_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(b.at(at + i)) << (8 * i);
    return v;
}

inline void putU32At(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = uint8_t(v >> (8 * i));  // a patch outside the fixture fails the test
}

inline void putU64At(Bytes& b, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.at(at + i) = uint8_t(v >> (8 * i));
}

// The class frame of a written item: the bytes between its header and its children block.
inline Bytes frameOf(const Bytes& item)
{
    const uint64_t size = readU64At(item, 40);
    return Bytes(item.begin() + 40, item.begin() + 40 + long(size));
}

template <class T>
ResultType readInto(T& item, const Bytes& bytes)
{
    ByteReader in(bytes);
    ReadContext ctx;
    return item.read(in.stream(), ctx);
}

// The exported property, or "<missing>".
inline std::string prop(const Item& item, const char* key)
{
    Properties props;
    item.exportProperties(props);
    std::string v = "<missing>";
    props.getValue(key, v);
    return v;
}

}  // namespace ZT::SOUND::TEST
