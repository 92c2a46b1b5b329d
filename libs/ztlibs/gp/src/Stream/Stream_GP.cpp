#include "Stream_GP.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Utf_GP.h"

namespace ZT::GP {

namespace {

constexpr size_t kFirstChunk = 64 * 1024;

// Fixed widths let the compiler turn the copies and the reversal into single moves and a
// byte swap: every value of every chunk and file passes here.
template <size_t W>
void writeOrdered(IStorage* storage, Endian::eByteOrder order, const void* value)
{
    uint8_t bytes[W];
    std::memcpy(bytes, value, W);
    if (order != Endian::eLittleEndian)
        std::reverse(bytes, bytes + W);
    storage->write(bytes, W);
}

template <class T>
T readOrdered(IStorage* storage, Endian::eByteOrder order)
{
    // Bytes a short read does not deliver stay 0.
    uint8_t bytes[sizeof(T)] = {};
    storage->read(bytes, sizeof(T));
    if (order != Endian::eLittleEndian)
        std::reverse(bytes, bytes + sizeof(T));
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
}

}  // namespace

Stream::~Stream() = default;

void Stream::writeU8(uint8_t v) { m_pStorage->write(&v, 1); }
void Stream::writeS8(int8_t v) { m_pStorage->write(&v, 1); }
void Stream::writeBoolean(bool v)
{
    const uint8_t b = v ? 1 : 0;
    m_pStorage->write(&b, 1);
}
void Stream::writeU16(uint16_t v) { writeOrdered<sizeof v>(m_pStorage, m_byteOrder, &v); }
void Stream::writeS32(int32_t v) { writeOrdered<sizeof v>(m_pStorage, m_byteOrder, &v); }
void Stream::writeU32(uint32_t v) { writeOrdered<sizeof v>(m_pStorage, m_byteOrder, &v); }
void Stream::writeU64(uint64_t v) { writeOrdered<sizeof v>(m_pStorage, m_byteOrder, &v); }
void Stream::writeF32(float v) { writeOrdered<sizeof v>(m_pStorage, m_byteOrder, &v); }
void Stream::writeF64(double v) { writeOrdered<sizeof v>(m_pStorage, m_byteOrder, &v); }

void Stream::writeString(const std::string& s)
{
    const uint32_t n = static_cast<uint32_t>(s.size());
    writeU32(n);
    if (n > 0)
        m_pStorage->write(s.data(), n);
}

void Stream::writeWString(const std::string& utf8)
{
    // Lenient: an illegal or incomplete sequence contributes nothing.
    const details::utf_to_utf_chseqref<unsigned short, char> converted(utf8);
    const uint32_t n = static_cast<uint32_t>(converted.size());
    writeU32(n);
    if (n == 0)
        return;
    if (m_byteOrder == Endian::eLittleEndian) {
        m_pStorage->write(converted.data(), size_t(n) * 2);
        return;
    }
    std::u16string swapped = converted.str();
    for (char16_t& u : swapped)
        u = static_cast<char16_t>((u >> 8) | (u << 8));
    m_pStorage->write(swapped.data(), size_t(n) * 2);
}

void Stream::writeRaw(const void* data, size_t n)
{
    if (n > 0)
        m_pStorage->write(data, n);
}

uint8_t Stream::readU8()
{
    uint8_t v = 0;
    m_pStorage->read(&v, 1);
    return v;
}

int8_t Stream::readS8()
{
    int8_t v = 0;
    m_pStorage->read(&v, 1);
    return v;
}

bool Stream::readBoolean()
{
    return readU8() != 0;
}

uint16_t Stream::readU16() { return readOrdered<uint16_t>(m_pStorage, m_byteOrder); }
int32_t Stream::readS32() { return readOrdered<int32_t>(m_pStorage, m_byteOrder); }
uint32_t Stream::readU32() { return readOrdered<uint32_t>(m_pStorage, m_byteOrder); }
uint64_t Stream::readU64() { return readOrdered<uint64_t>(m_pStorage, m_byteOrder); }
float Stream::readF32() { return readOrdered<float>(m_pStorage, m_byteOrder); }
double Stream::readF64() { return readOrdered<double>(m_pStorage, m_byteOrder); }

std::string Stream::readString()
{
    const uint32_t n = readU32();
    std::string s;
    // The buffer grows with what actually arrives (doubling, from 64 KiB), so a count from
    // damaged data cannot make us allocate far beyond the bytes the storage holds. A short
    // read leaves the storage in the error state and the string holds the bytes that came.
    size_t got = 0;
    while (got < n) {
        const size_t step = std::min<size_t>(n - got, std::max<size_t>(kFirstChunk, got));
        s.resize(got + step);
        const size_t r = m_pStorage->read(s.data() + got, step);
        got += r;
        if (r < step)
            break;
    }
    s.resize(got);
    return s;
}

std::string Stream::readWString()
{
    const uint32_t n = readU32();
    if (n == 0)
        return std::string();
    // Up to 1023 units decode from a local buffer: no heap call for the usual names.
    char16_t local[1024];
    std::vector<char16_t> heap;
    char16_t* units = local;
    size_t got = 0;  // whole units
    if (n <= 1023) {
        got = m_pStorage->read(local, size_t(n) * 2) / 2;
    } else {
        // Grown with what arrives, as in readString.
        while (got < n) {
            const size_t step = std::min<size_t>(n - got, std::max<size_t>(kFirstChunk / 2, got));
            heap.resize(got + step);
            const size_t r = m_pStorage->read(heap.data() + got, step * 2);
            got += r / 2;
            if (r < step * 2)
                break;
        }
        units = heap.data();
    }
    if (m_byteOrder != Endian::eLittleEndian) {
        for (size_t i = 0; i < got; ++i)
            units[i] = static_cast<char16_t>((units[i] >> 8) | (units[i] << 8));
    }
    return utf_to_utf<char, char16_t, true>::apply(units, got);
}

char* Stream::readShortCString()
{
    const uint8_t n = readU8();
    char* s = new char[size_t(n) + 1];
    std::memset(s, 0, size_t(n) + 1);  // bytes that do not arrive read as 0
    if (n > 0)
        m_pStorage->read(s, n);
    return s;
}

}  // namespace ZT::GP
