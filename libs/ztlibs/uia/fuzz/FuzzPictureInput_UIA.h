#pragma once
// One untrusted input through the picture-file readers and the resource-container scan, shared
// by the fuzz program and by the test that replays its corpus. The bytes are scanned as a
// container (every registered view must lie inside them) and read as a picture by format
// detection and as a TGA in both byte orders; a picture that reads must be within the size
// limits and survive a TGA round trip unchanged. Returns false when such an invariant breaks;
// memory faults are left to the sanitizers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "MemoryStream_GP.h"
#include "PictureFileLimits_UIA.h"
#include "Picture_UIA.h"
#include "ResourceContainer_UIA.h"
#include "ResourceMap_UIA.h"

namespace ZT::UIA::FUZZ {

// A private copy, so that reading one byte too far is a sanitizer finding.
struct BufferStream : GP::MemoryStream {
    BufferStream(const uint8_t* data, size_t size, GP::Endian::eByteOrder order)
        : m_bytes(new uint8_t[size == 0 ? 1 : size])
    {
        if (size != 0)
            std::memcpy(m_bytes.get(), data, size);
        m_storage.init(GP::IStorage::eRead, m_bytes.get(), size);
        setByteOrder(order);
    }
    std::unique_ptr<uint8_t[]> m_bytes;
};

// Keeps the reads of every view.
inline volatile unsigned g_viewSum = 0;

inline bool checkContainer(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(copy.get(), data, size);
    ResourceMap map;
    ResourceContainer::mapResources(copy.get(), size, map);
    const uint8_t* begin = copy.get();
    const uint8_t* end = begin + size;
    unsigned sum = 0;
    for (const auto& [type, ids] : map.getTypes()) {
        for (const auto& [id, view] : ids) {
            const auto* p = static_cast<const uint8_t*>(view.data);
            if (p < begin || p > end || view.size > size_t(end - p))
                return false;
            for (size_t i = 0; i < view.size; ++i)
                sum += p[i];
        }
    }
    g_viewSum = sum;
    return true;
}

inline bool checkPicture(Picture& p)
{
    const int w = p.getWidth(), h = p.getHeight();
    if (!DETAIL::isAcceptablePictureFileSize(uint64_t(w), uint64_t(h)))
        return false;
    if (p.getAllocatedBytes() < uint64_t(w) * uint64_t(h) * 4 || p.getOrigin().x != 0 || p.isClipActive())
        return false;
    GP::MemoryStream out;
    // Room for the whole file at once: growing a picture of tens of megabytes in fixed steps
    // copies it over and over, and the run times out on the copying alone.
    out.m_storage.init(GP::IStorage::eReadWrite, size_t(18) + size_t(w) * size_t(h) * 4, size_t(65536));
    if (p.writeTGA(out, PictureProperties::eOrientation(0)) != int(18 + size_t(w) * size_t(h) * 4))
        return false;
    BufferStream in(out.getData(), size_t(out.getDataLength()), GP::Endian::eLittleEndian);
    Picture back;
    if (!back.readTGA(in, PictureProperties::eOrientation(0), false))
        return false;
    return back.getWidth() == w && back.getHeight() == h &&
           std::memcmp(back.getData(), p.getData(), size_t(w) * size_t(h) * 4) == 0;
}

inline bool exercisePictureFiles(const uint8_t* data, size_t size)
{
    if (!checkContainer(data, size))
        return false;
    {
        BufferStream s(data, size, GP::Endian::eLittleEndian);
        Picture p;
        if (p.readDetect(s, PictureProperties::eOrientation(0), true) && !checkPicture(p))
            return false;
    }
    {
        BufferStream s(data, size, GP::Endian::eBigEndian);
        Picture p;
        if (p.readTGA(s, PictureProperties::eOrientation(0), true) && !checkPicture(p))
            return false;
    }
    return true;
}

}  // namespace ZT::UIA::FUZZ
