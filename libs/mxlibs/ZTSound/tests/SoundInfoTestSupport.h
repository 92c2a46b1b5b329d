/*
 * Turns sound-info records into bytes and back through in-memory streams, and builds the stored
 * layout by hand. A round trip writes a record to a byte vector and reads that into a fresh
 * record. The hand-built layout does not go through the record's writer, so tests can feed the
 * reader chosen versions, paths, attributes and properties. The printer sits in the record's own
 * namespace because GoogleTest finds it there by argument-dependent lookup.
 */
#pragma once
// Writing and reading sound-info records and stored forms to and from bytes.
#include <string>

#include "SoundInfo2_SOUND.h"
#include "SoundInfo_SOUND.h"
#include "SoundTestSupport.h"

namespace ZT::SOUND::TEST {

// A wide string of the stored layout: u32 unit count, then UTF-16LE units (ASCII text only).
inline ByteBuilder& wstr(ByteBuilder& b, const std::string& ascii)
{
    // The count is the string's byte length, which equals the number of units only for ASCII.
    // "Bus" gives 3 and then 42 00 75 00 73 00, 10 bytes in all.
    b.u32(uint32_t(ascii.size()));
    // Going through uint8_t first stops a negative char from being sign-extended into the upper
    // byte of the unit.
    for (char c : ascii)
        b.u16(uint16_t(uint8_t(c)));
    return b;
}

// Works for any type with a matching write(). A failed write is reported as a test failure, but
// the bytes written so far are still returned.
template <class Record>
Bytes writeRecord(const Record& record)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(256), size_t(256));
    WriteContext ctx;
    EXPECT_EQ(record.write(ms, ctx), ResultType(ResultType::eOk));
    return Bytes(ms.getData(), ms.getData() + ms.getDataLength());
}

// Passes the result on unchecked, so that tests can also expect a failure from damaged bytes.
template <class Record>
ResultType readRecord(const Bytes& bytes, Record& record)
{
    ByteReader in(bytes);
    ReadContext ctx;
    return record.read(in.stream(), ctx);
}

// The record as it reads back after a write.
inline SoundInfo2 roundTrip(const SoundInfo2& record)
{
    // Starting from a default record means that whatever matches the original came through the
    // bytes.
    SoundInfo2 back;
    EXPECT_EQ(readRecord(writeRecord(record), back), ResultType(ResultType::eOk));
    return back;
}

// Converts the record to its stored form without writing it, so tests can look at the attribute
// set directly.
inline std::set<std::string> storedAttributes(const SoundInfo2& record)
{
    SoundInfo stored;
    stored.buildFrom(record);
    return stored.m_collAttributes;
}

// A stored layout with the fixed fields at their defaults, primary device type p, and the
// given bank path, attributes and properties.
struct StoredLayout {
    uint32_t version = 2;
    int32_t primary = 0;
    // Holds one path with no elements, not an empty list: it is written as count 1 followed by
    // count 0.
    std::vector<std::vector<std::string>> bankPaths{{}};
    std::vector<std::string> attributes;
    std::vector<std::pair<std::string, std::string>> userSet;
    std::vector<std::pair<std::string, std::string>> properties;
    uint32_t tempoTenths = 0;
    std::string name;

    // Counts are taken from the vectors, so they match what follows; a test that wants a false
    // count has to patch the returned bytes. With all defaults the layout is 80 bytes long.
    Bytes bytes() const
    {
        ByteBuilder b;
        b.u32(version).u32(1).u32(0);
        wstr(b, name);
        // Each empty string is just a zero count, so these four take 16 bytes.
        for (int i = 0; i < 4; ++i)
            wstr(b, "");
        // The cast keeps the bit pattern of a negative primary type, so -1 is written as FF FF FF
        // FF.
        b.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(tempoTenths).u32(0).u32(0).u32(0).u32(uint32_t(primary));
        b.u32(uint32_t(bankPaths.size()));
        for (const auto& path : bankPaths) {
            b.u32(uint32_t(path.size()));
            for (const auto& e : path)
                wstr(b, e);
        }
        b.u32(uint32_t(attributes.size()));
        for (const auto& a : attributes)
            wstr(b, a);
        // The inner wstr returns the builder, so each key is written before its value.
        b.u32(uint32_t(userSet.size()));
        for (const auto& [k, v] : userSet)
            wstr(wstr(b, k), v);
        b.u32(uint32_t(properties.size()));
        for (const auto& [k, v] : properties)
            wstr(wstr(b, k), v);
        return b.get();
    }
};

}  // namespace ZT::SOUND::TEST

namespace ZT::SOUND {
// Field-by-field output for failed comparisons.
inline void PrintTo(const SoundInfo2& r, std::ostream* os)
{
    *os << "{name=" << r.m_strName << " author=" << r.m_strAuthor << " vendor=" << r.m_strVendor
        << " comment=" << r.m_strComment << " icon=" << r.m_strIcon << " bank=[";
    for (const auto& b : r.m_aBankPath)
        *os << b << ";";
    *os << "] categories=[";
    // Nested levels print as type{subtype(child,)}, for example Dynamics{Limiter(Soft,)}.
    for (const auto& [t, subs] : r.m_aCategories) {
        *os << t << "{";
        for (const auto& [s, children] : subs) {
            *os << s << "(";
            for (const auto& c : children)
                *os << c << ",";
            *os << ")";
        }
        *os << "}";
    }
    *os << "] modes=[";
    for (const auto& m : r.m_collModes)
        *os << m << ";";
    *os << "] unknownAttrs=[";
    // Unknown attributes and properties are printed apart from the known ones, so a failed
    // comparison shows on which side an entry landed.
    for (const auto& a : r.m_collUnknownAttributes)
        *os << a << ";";
    *os << "] props=[";
    for (const auto& [k, v] : r.m_aProperties)
        *os << k << "=" << v << ";";
    *os << "] unknownProps=[";
    for (const auto& [k, v] : r.m_aUnknownProperties)
        *os << k << "=" << v << ";";
    *os << "] flags=" << r.m_uDeviceTypeFlags << " primary=" << r.m_iPrimaryDeviceType << " soundType=" << r.m_iSoundType
        << " tempo=" << r.m_fTempo << "/" << r.m_uTempoTenths << " color=" << r.m_iColor << " visib=" << r.m_uVisibility
        << " verl=" << r.m_aLastWriterVersion.major << "." << r.m_aLastWriterVersion.minor << "."
        << r.m_aLastWriterVersion.patch << " verm=" << r.m_aHighestWriterVersion.major << "."
        << r.m_aHighestWriterVersion.minor << "." << r.m_aHighestWriterVersion.patch << " version="
        << r.m_uMajorVersion << "." << r.m_uMinorVersion << " io=" << r.m_iNumInputs << "/" << r.m_iNumOutputs
        << " cpu=" << r.m_uCpuUsage << " mem=" << r.m_uMemUsage << " load=" << r.m_uLoadTime << "}";
}
}  // namespace ZT::SOUND
