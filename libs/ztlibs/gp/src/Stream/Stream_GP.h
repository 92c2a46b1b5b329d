#pragma once
// Typed reader and writer over a storage it does not own. No framing, no checks, no error
// results: each operation is one or two storage transfers whose counts are not looked at;
// callers test the storage's state afterwards. Bytes a short read does not deliver read as 0.
// Used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Endian_GP.h"
#include "IStorage_GP.h"

namespace ZT::GP {

class Stream {
public:
    explicit Stream(IStorage* storage) : m_pStorage(storage) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();  // does not touch the storage

    void setStorage(IStorage* storage) { m_pStorage = storage; }
    IStorage* getStorage() const { return m_pStorage; }
    void setByteOrder(Endian::eByteOrder order) { m_byteOrder = order; }
    Endian::eByteOrder getByteOrder() const { return m_byteOrder; }

    void writeU8(uint8_t v);
    void writeS8(int8_t v);
    void writeBoolean(bool v);  // 1 or 0
    void writeU16(uint16_t v);
    void writeS32(int32_t v);
    void writeU32(uint32_t v);
    void writeU64(uint64_t v);
    void writeF32(float v);   // IEEE 754 bit pattern, ordered like a u32
    void writeF64(double v);  // IEEE 754 bit pattern, ordered like a u64
    // u32 byte count, then the bytes as they are.
    void writeString(const std::string& s);
    // u32 count of UTF-16 units, then the units. Invalid UTF-8 is dropped sequence by sequence.
    void writeWString(const std::string& utf8);
    void writeRaw(const void* data, size_t n);

    uint8_t readU8();
    int8_t readS8();
    bool readBoolean();  // any non-zero byte is true
    uint16_t readU16();
    int32_t readS32();
    uint32_t readU32();
    uint64_t readU64();
    float readF32();
    double readF64();
    // A count beyond the bytes the storage holds gives the bytes that are there and leaves
    // the storage in the error state; the buffer grows only with what arrives.
    std::string readString();
    std::string readWString();  // UTF-8; invalid UTF-16 is dropped
    // u8 length, then the bytes; a NUL-terminated copy made with new[] (caller delete[]s it).
    char* readShortCString();

private:
    IStorage* m_pStorage;
    Endian::eByteOrder m_byteOrder = Endian::eLittleEndian;
};

}  // namespace ZT::GP
