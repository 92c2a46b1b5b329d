#include "MsgpackDecode_DLV.h"

#include <algorithm>

namespace msgpackStorage::DETAIL {

namespace {

std::size_t bigEndian(const unsigned char* p, std::size_t n) {
    std::size_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

msgpack::unpack_limit limitsFor(std::size_t length) {
    const std::size_t elements = std::min(kMaxElements, length);
    const std::size_t entries = std::min(kMaxElements, length / 2);
    const std::size_t bytes = std::min(kMaxBytes, length);
    return msgpack::unpack_limit(elements, entries, bytes, bytes, bytes, kMaxDepth);
}

bool countsBackedByData(const char* data, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    std::size_t pos = 0;
    // Objects announced and not yet started, over every open container: each needs at least
    // one of the bytes that remain. Invariant: owed <= length - pos.
    std::size_t owed = 1;
    std::size_t left[kMaxDepth + 1];  // objects still to come per open container; [0] the top
    std::size_t depth = 0;
    left[0] = 1;
    if (length == 0)
        return false;
    for (;;) {
        while (left[depth] == 0) {
            if (depth == 0)
                return true;  // bytes after the first object are not looked at
            --depth;
        }
        --left[depth];
        --owed;
        const unsigned int b = p[pos++];
        // A length or count field of n bytes after the type byte.
        auto field = [&](std::size_t n, std::size_t& out) {
            if (length - pos < n)
                return false;
            out = bigEndian(p + pos, n);
            pos += n;
            return true;
        };
        std::size_t skip = 0;     // payload bytes after the header
        std::size_t objects = 0;  // elements of a container, two per map entry
        bool container = false;
        if (b <= 0x7F || b >= 0xE0 || b == 0xC0 || b == 0xC2 || b == 0xC3) {
        } else if (b <= 0x8F) {
            container = true, objects = 2 * (b & 0x0F);
        } else if (b <= 0x9F) {
            container = true, objects = b & 0x0F;
        } else if (b <= 0xBF) {
            skip = b & 0x1F;
        } else {
            std::size_t n = 0;
            switch (b) {
            case 0xC4: case 0xD9: if (!field(1, skip)) return false; break;  // bin 8, str 8
            case 0xC5: case 0xDA: if (!field(2, skip)) return false; break;  // bin 16, str 16
            case 0xC6: case 0xDB: if (!field(4, skip)) return false; break;  // bin 32, str 32
            case 0xC7: if (!field(1, n)) return false; skip = n + 1; break;  // ext: type byte + data
            case 0xC8: if (!field(2, n)) return false; skip = n + 1; break;
            case 0xC9: if (!field(4, n)) return false; skip = n + 1; break;
            case 0xCC: case 0xD0: skip = 1; break;
            case 0xCD: case 0xD1: skip = 2; break;
            case 0xCA: case 0xCE: case 0xD2: skip = 4; break;
            case 0xCB: case 0xCF: case 0xD3: skip = 8; break;
            case 0xD4: skip = 2; break;  // fixext: type byte + 1, 2, 4, 8 or 16
            case 0xD5: skip = 3; break;
            case 0xD6: skip = 5; break;
            case 0xD7: skip = 9; break;
            case 0xD8: skip = 17; break;
            case 0xDC: if (!field(2, objects)) return false; container = true; break;
            case 0xDD: if (!field(4, objects)) return false; container = true; break;
            case 0xDE: if (!field(2, n)) return false; objects = 2 * n, container = true; break;
            case 0xDF: if (!field(4, n)) return false; objects = 2 * n, container = true; break;
            default: return false;  // 0xC1 is never used
            }
        }
        const std::size_t remain = length - pos;
        if (skip > remain || owed > remain - skip)
            return false;
        pos += skip;
        if (container) {
            if (objects > remain - owed || depth == kMaxDepth)
                return false;
            owed += objects;
            left[++depth] = objects;
        }
    }
}

msgpack::object_handle unpackBounded(const char* data, std::size_t length) {
    if (!countsBackedByData(data, length))
        throw msgpack::unpack_error("container counts or lengths beyond the data");
    std::size_t offset = 0;
    return msgpack::unpack(data, length, offset, nullptr, nullptr, limitsFor(length));
}

}  // namespace msgpackStorage::DETAIL
