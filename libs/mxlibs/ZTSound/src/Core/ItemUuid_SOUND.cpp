/*
 * Draws, stores and compares 16-byte item identities. Default construction takes two 64-bit
 * numbers from a generator owned by the calling thread, so no lock is needed. That generator
 * starts from random_device unless seedItemUuids replaces its state. Reading and writing go field
 * by field, so the stream layout does not depend on the layout of the class.
 */
#include "ItemUuid_SOUND.h"

#include <fmt/format.h>

#include <cstring>
#include <random>

#include "IStorage_GP.h"
#include "ItemUuidSeed_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

namespace {

// xoshiro256** seeded once per thread: identities need to be unique, not secret, and a tree
// of many items draws one per item.
class FastRandom {
public:
    FastRandom()
    {
        // Each call gives 32 bits, so two are joined to fill the seed.
        std::random_device rd;
        seed((uint64_t(rd()) << 32) ^ rd());
    }
    void seed(uint64_t seed)
    {
        // The four inputs differ and the mixing is one-to-one, so the four words differ too. The
        // state can therefore not be all zero, from which next would return 0 forever.
        for (uint64_t& s : m_aState) {
            // splitmix64 spreads one seed over the whole state
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }
    uint64_t next()
    {
        // The result comes from the state as it was before this step; the lines below prepare the
        // next one.
        const uint64_t result = rotl(m_aState[1] * 5, 7) * 9;
        const uint64_t t = m_aState[1] << 17;
        m_aState[2] ^= m_aState[0];
        m_aState[3] ^= m_aState[1];
        m_aState[1] ^= m_aState[2];
        m_aState[0] ^= m_aState[3];
        m_aState[2] ^= t;
        m_aState[3] = rotl(m_aState[3], 45);
        return result;
    }

private:
    // k must lie between 1 and 63, as a shift by 64 is undefined; the callers use 7 and 45.
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t m_aState[4];
};

FastRandom& threadRandom()
{
    thread_local FastRandom s_random;
    return s_random;
}

void fastRandomBytes(uint8_t (&out)[16])
{
    FastRandom& random = threadRandom();
    const uint64_t a = random.next();
    const uint64_t b = random.next();
    std::memcpy(out, &a, 8);
    std::memcpy(out + 8, &b, 8);
}

}  // namespace

void seedItemUuids(uint64_t seed)
{
    // Overwrites the whole state, so nothing of the random start or of earlier draws remains.
    // Other threads keep their own sequences.
    threadRandom().seed(seed);
}

ItemUuid::ItemUuid()
{
    // Every bit comes from the generator; no version or variant bits are set as in a standard
    // UUID.
    uint8_t bytes[16];
    fastRandomBytes(bytes);
    std::memcpy(&m_uData1, bytes, 4);
    std::memcpy(&m_uData2, bytes + 4, 2);
    std::memcpy(&m_uData3, bytes + 6, 2);
    std::memcpy(m_aData4, bytes + 8, 8);
}

void ItemUuid::write(ZT::GP::Stream& stream) const
{
    stream.writeU32(m_uData1);
    stream.writeU16(m_uData2);
    stream.writeU16(m_uData3);
    stream.writeRaw(m_aData4, sizeof m_aData4);  // bytes: no byte order
}

void ItemUuid::read(ZT::GP::Stream& stream)
{
    m_uData1 = stream.readU32();
    m_uData2 = stream.readU16();
    m_uData3 = stream.readU16();
    // Bytes a short read does not deliver stay 0, as with the stream's own readers.
    std::memset(m_aData4, 0, sizeof m_aData4);
    stream.getStorage()->read(m_aData4, sizeof m_aData4);
}

void ItemUuid::exportString(std::string& out) const
{
    out = fmt::format("{} {} {}", m_uData1, m_uData2, m_uData3);
    for (uint8_t b : m_aData4)
        out += fmt::format(" {}", unsigned(b));
}

bool ItemUuid::operator==(const ItemUuid& other) const noexcept
{
    return m_uData1 == other.m_uData1 && m_uData2 == other.m_uData2 && m_uData3 == other.m_uData3 &&
           std::memcmp(m_aData4, other.m_aData4, sizeof m_aData4) == 0;
}

}  // namespace ZT::SOUND
